#pragma once
// The handle by which windows, panes and services hold a library database
// (AppDatabase.h, made with std::make_shared), for a header that only keeps
// or passes one on: it spares such a header, and everything that includes
// it, the library's whole interface. A source that calls the library
// includes AppDatabase.h, or the class over it that it uses.

#include <memory>

class AppDatabase;
using AppDatabaseRef = std::shared_ptr<AppDatabase>;
