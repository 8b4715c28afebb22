#pragma once
// Overloaded: one callable made of several lambdas, for std::visit over a
// variant (a worker's reports, a task's requests):
//
//   std::visit(Overloaded{
//                  [&](const ItemFound& found) { ... },
//                  [&](const ItemRejected& rejected) { ... },
//              },
//              report);
//
// A variant alternative that no lambda takes does not compile, unless a
// generic lambda ([](const auto&) {}) stands for the rest.

template <class... Calls>
struct Overloaded : Calls... {
    using Calls::operator()...;
};
template <class... Calls>
Overloaded(Calls...) -> Overloaded<Calls...>;
