#pragma once
// One visitor out of several lambdas, for std::visit over a variant.

namespace tovlane {

template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

}  // namespace tovlane
