#pragma once
// PDF fixtures made at test time, and the PDF tools the tests check
// against (run with an argument list and a time-out). Shared by the PDF
// tests and the view tests.

#include "core/ToolRunner.h"
#include "support/TestSupport.h"

#include <QColor>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pdftest {

// Runs a tool; its standard output, or none when it failed or took too long.
inline std::optional<QByteArray> runTool(const QString& program, const QStringList& arguments)
{
    ToolRequest request;
    request.tool = program;
    request.arguments = arguments;
    const ToolResult result = ToolRunner().run(request);
    if (!result.succeeded())
        return std::nullopt;
    return result.standardOutput;
}

// "Pages:", "Title:" ... of pdfinfo, the value trimmed.
inline QString pdfinfoField(const QString& file, const QString& field, const QStringList& extra = {})
{
    const auto out = runTool(QStringLiteral("pdfinfo"), extra + QStringList{file});
    if (!out)
        return QStringLiteral("<pdfinfo failed>");
    for (const QByteArray& line : out->split('\n')) {
        const QString text = QString::fromUtf8(line);
        if (text.startsWith(field + QLatin1Char(':')))
            return text.mid(field.size() + 1).trimmed();
    }
    return {};
}

inline bool qpdfChecks(const QString& file)
{
    return runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), file}).has_value();
}

// The drawn fixture: 300 x 400 pt pages drawn with QPdfWriter at 72 dpi, so
// painter units are points from the top left.
//  page 1: "Hello Title" DejaVu Serif bold 24 at (30, 50); "Body text here"
//          DejaVu Sans 12 at (30, 100); "Red words" Sans 12 in red at (30, 130);
//          a grey line (30, 200)-(270, 200); a black box (50, 250)-(150, 300)
//  page 2: "Second page" Sans 12 at (30, 50); a black box (200, 50)-(250, 100)
//  page 3: "Third page" Sans 12 at (30, 50)
inline constexpr double kPageWidth = 300, kPageHeight = 400;
inline const QRect kBoxPage1(50, 250, 100, 50);
inline const QRect kBoxPage2(200, 50, 50, 50);

inline void writeDrawnPdf(const QString& path, const QString& title = QStringLiteral("Fixture Title"))
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(kPageWidth, kPageHeight), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Fixture maker"));
    QPainter painter(&writer);
    QFont serif(QStringLiteral("DejaVu Serif"));
    serif.setPointSizeF(24);
    serif.setBold(true);
    QFont sans(QStringLiteral("DejaVu Sans"));
    sans.setPointSizeF(12);

    painter.setFont(serif);
    painter.drawText(QPointF(30, 50), QStringLiteral("Hello Title"));
    painter.setFont(sans);
    painter.drawText(QPointF(30, 100), QStringLiteral("Body text here"));
    painter.setPen(QColor(200, 0, 0));
    painter.drawText(QPointF(30, 130), QStringLiteral("Red words"));
    painter.setPen(QPen(QColor(128, 128, 128), 2));
    painter.drawLine(QPointF(30, 200), QPointF(270, 200));
    painter.fillRect(kBoxPage1, Qt::black);

    writer.newPage();
    painter.setPen(Qt::black);
    painter.drawText(QPointF(30, 50), QStringLiteral("Second page"));
    painter.fillRect(kBoxPage2, Qt::black);

    writer.newPage();
    painter.drawText(QPointF(30, 50), QStringLiteral("Third page"));
    painter.end();
}

// A PDF written object by object, for what QPdfWriter cannot make
// (boxes off the origin, outlines). Objects are numbered from 1 in the order added.
class PdfBuilder {
public:
    int add(const QByteArray& body)
    {
        mObjects.append(body);
        return int(mObjects.size());
    }
    int addStream(const QByteArray& data)
    {
        return add("<< /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream");
    }
    void set(int number, const QByteArray& body) { mObjects[number - 1] = body; }
    QByteArray build(int root) const
    {
        QByteArray out = "%PDF-1.7\n";
        QList<qsizetype> offsets;
        for (int i = 0; i < mObjects.size(); ++i) {
            offsets.append(out.size());
            out += QByteArray::number(i + 1) + " 0 obj\n" + mObjects.at(i) + "\nendobj\n";
        }
        const qsizetype xref = out.size();
        out += "xref\n0 " + QByteArray::number(mObjects.size() + 1) + "\n0000000000 65535 f \n";
        for (qsizetype offset : offsets)
            out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        out += "trailer\n<< /Size " + QByteArray::number(mObjects.size() + 1) + " /Root " + QByteArray::number(root)
            + " 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        return out;
    }

private:
    QList<QByteArray> mObjects;
};

// One page with the media box [100 200 400 600] and a black box at user
// x 150..250, y 450..500: on display (50, 100)-(150, 150).
inline QByteArray offOriginPdf(int rotate = 0)
{
    PdfBuilder pdf;
    const int catalog = pdf.add({});
    const int pages = pdf.add({});
    const int content = pdf.addStream("0 0 0 rg 150 450 100 50 re f");
    const QByteArray rotation = rotate ? " /Rotate " + QByteArray::number(rotate) : QByteArray();
    const int page = pdf.add("<< /Type /Page /Parent " + QByteArray::number(pages) + " 0 R /MediaBox [100 200 400 600]"
                             + rotation + " /Contents " + QByteArray::number(content) + " 0 R >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(pages) + " 0 R >>");
    pdf.set(pages, "<< /Type /Pages /Kids [" + QByteArray::number(page) + " 0 R] /Count 1 >>");
    return pdf.build(catalog);
}

// Three 300 x 400 pages with an outline:
//   Chapter 1 (open)        -> page 1 at (0, 400)
//     Section 1.1           -> page 2 at (72, 300)
//     Section 1.2 (closed)  -> page 3 at (0, 200)
//       Section 1.2.1          -> page 3 at (0, 100)
//   Chapter 2               -> page 3 at (0, 400)
//   No destination
inline QByteArray outlinedPdf()
{
    PdfBuilder pdf;
    const int catalog = pdf.add({});
    const int pages = pdf.add({});
    QList<int> pageNumbers;
    for (int i = 0; i < 3; ++i) {
        const int content = pdf.addStream("0 0 0 rg 10 10 " + QByteArray::number(20 * (i + 1)) + " 20 re f");
        pageNumbers.append(pdf.add("<< /Type /Page /Parent " + QByteArray::number(pages)
                                   + " 0 R /MediaBox [0 0 300 400] /Contents " + QByteArray::number(content) + " 0 R >>"));
    }
    const auto ref = [](int n) -> QByteArray { return QByteArray::number(n) + " 0 R"; };
    const auto dest = [&](int page, int x, int y) -> QByteArray {
        return "[" + ref(pageNumbers.at(page)) + " /XYZ " + QByteArray::number(x) + " " + QByteArray::number(y) + " null]";
    };
    const int outlines = pdf.add({});
    const int ch1 = pdf.add({}), s11 = pdf.add({}), s12 = pdf.add({}), p121 = pdf.add({}), ch2 = pdf.add({}),
              none = pdf.add({});
    pdf.set(outlines, "<< /Type /Outlines /First " + ref(ch1) + " /Last " + ref(none) + " /Count 5 >>");
    pdf.set(ch1, "<< /Title (Chapter 1) /Parent " + ref(outlines) + " /Next " + ref(ch2) + " /First " + ref(s11)
                     + " /Last " + ref(s12) + " /Count 2 /Dest " + dest(0, 0, 400) + " >>");
    pdf.set(s11, "<< /Title (Section 1.1) /Parent " + ref(ch1) + " /Next " + ref(s12) + " /Dest " + dest(1, 72, 300) + " >>");
    pdf.set(s12, "<< /Title (Section 1.2) /Parent " + ref(ch1) + " /Prev " + ref(s11) + " /First " + ref(p121)
                     + " /Last " + ref(p121) + " /Count -1 /Dest " + dest(2, 0, 200) + " >>");
    pdf.set(p121, "<< /Title (Section 1.2.1) /Parent " + ref(s12) + " /Dest " + dest(2, 0, 100) + " >>");
    pdf.set(ch2, "<< /Title (Chapter 2) /Parent " + ref(outlines) + " /Prev " + ref(ch1) + " /Next " + ref(none)
                     + " /Dest " + dest(2, 0, 400) + " >>");
    pdf.set(none, "<< /Title (No destination) /Parent " + ref(outlines) + " /Prev " + ref(ch2) + " >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + ref(pages) + " /Outlines " + ref(outlines) + " >>");
    pdf.set(pages, "<< /Type /Pages /Kids [" + ref(pageNumbers[0]) + " " + ref(pageNumbers[1]) + " " + ref(pageNumbers[2])
                       + "] /Count 3 >>");
    return pdf.build(catalog);
}

// Mean difference per channel of two pictures of one size.
inline double meanDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * x.width() * x.height());
}

inline bool isBlack(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 40;
}

inline bool isWhite(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) > 240;
}

// A folder of fixtures made once per test.
class PdfFolder {
public:
    QString path(const QString& name) const { return mDir.filePath(name); }
    QString drawn()
    {
        const QString file = path(QStringLiteral("drawn.pdf"));
        if (!QFile::exists(file))
            writeDrawnPdf(file);
        return file;
    }
    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile f(path(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path(name);
    }

private:
    QTemporaryDir mDir;
};

} // namespace pdftest
