#pragma once
// LibraryPieceRef: a sibling piece of a library window as another piece
// holds it, seen through the narrow interface the sibling offers the
// window's other pieces (LibraryFormsCalls, LibraryBookOpeningsCalls, ...).
// A call through it goes straight to the sibling.
//
// It refers to the window's place of that piece (the member that owns it),
// not to the piece itself, so that a stand-in a test puts in that place is
// the one called; or to a fixed object (a test that is the sibling itself).
// The place or the object outlives every piece that holds a reference to
// it (LibraryViewerWind.h says the order).
//
// Event-loop thread only.

#include <memory>

template <class Interface>
class LibraryPieceRef {
public:
    // The window's place of a piece.
    template <class Piece>
    LibraryPieceRef(const std::unique_ptr<Piece>& place) : mPlace(&place), mOf(&pp_placed<Piece>)
    {
    }
    // A fixed object.
    LibraryPieceRef(Interface& object) : mPlace(&object), mOf(&pp_fixed) {}

    Interface* operator->() const { return mOf(mPlace); }
    Interface& operator*() const { return *mOf(mPlace); }

private:
    template <class Piece>
    static Interface* pp_placed(const void* place)
    {
        return static_cast<const std::unique_ptr<Piece>*>(place)->get();
    }
    static Interface* pp_fixed(const void* object) { return static_cast<Interface*>(const_cast<void*>(object)); }

    const void* mPlace;
    Interface* (*mOf)(const void*);
};
