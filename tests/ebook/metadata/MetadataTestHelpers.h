#pragma once
// Helpers of the metadata tests: fixtures, an independent check of what we
// write, and text dumps of the models (two dumps are equal exactly when the
// models hold the same names, values, attributes and structure).

#include "ebook/metadata/ZNTNCXPackage.h"
#include "ebook/metadata/ZNTOPFPackage.h"

#include <QString>
#include <gtest/gtest.h>
#include <ostream>

// Readable failure messages.
void PrintTo(const QString& text, std::ostream* out);

QString fixturePath(const QString& name);
QString fixtureText(const QString& name);

// Well-formed for a namespace-aware reader: every prefix is declared.
::testing::AssertionResult isNamespaceWellFormed(const QString& xml);

QString dumpElement(const ZNTMetadataLib::ZNTMetadataElementRef& element);
QString dumpItem(const ZNTMetadataLib::ZNTXmlPackageItemRef& item);
// Without declarations, the metadata section's namespace declarations are
// left out: writing adds "xmlns:dc" where Dublin Core elements go.
QString dumpOpf(const ZNTOPFLib::ZNTOPFPackage& package, bool declarations = true);
QString dumpNcx(const ZNTNCXLib::ZNTNCXPackage& package);
QString dumpNavPoint(const ZNTNCXLib::ZNTNCXNavPointRef& point, int depth = 0);
