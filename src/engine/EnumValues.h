// Whether a number is one of an enumeration's named values, found at compile time
// from the names the compiler gives each value: an unnamed one prints as a cast,
// "(E)7". Values 0 to kEnumScanEnd - 1 are looked at; scene enumerations start at 0.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>

namespace mesarion::engine {

inline constexpr int kEnumScanEnd = 128;

namespace detail {

template <auto V>
constexpr bool namesAnEnumerator() {
  constexpr std::string_view signature = __PRETTY_FUNCTION__;
  constexpr auto at = signature.rfind("V = ");
  static_assert(at != std::string_view::npos, "unexpected __PRETTY_FUNCTION__ layout");
  return signature[at + 4] != '(';
}

template <class E, int... I>
constexpr std::array<bool, sizeof...(I)> enumeratorTable(std::integer_sequence<int, I...>) {
  return {namesAnEnumerator<static_cast<E>(I)>()...};
}

}  // namespace detail

template <class E>
constexpr bool isEnumerator(long long value) {
  static_assert(std::is_enum_v<E>);
  constexpr auto table = detail::enumeratorTable<E>(std::make_integer_sequence<int, kEnumScanEnd>{});
  return value >= 0 && value < kEnumScanEnd && table[static_cast<std::size_t>(value)];
}

}  // namespace mesarion::engine
