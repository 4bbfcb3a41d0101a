#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <source_location>
#include <stdexcept>
#include <type_traits>
#include <utility>

// Items of a list (a Qt or std container) that the test expects to hold them. A list too short
// fails the test at the caller's line and ends it with an exception Google Test catches, where
// first(), back() or [0] would crash the program and hide its other tests. An item of a list the
// caller holds is handed by reference; one of a temporary list by value.
namespace Listed {

struct Missing : std::out_of_range
{
    using std::out_of_range::out_of_range;
};

template <typename List>
using ItemOf = std::conditional_t<std::is_lvalue_reference_v<List>, decltype(*std::begin(std::declval<List &>())),
                                  std::remove_cvref_t<decltype(*std::begin(std::declval<List &>()))>>;

template <typename List>
ItemOf<List> at(List &&list, std::size_t index, std::source_location where = std::source_location::current())
{
    const auto size = std::size(list);
    if (index >= std::size_t(size)) {
        ADD_FAILURE_AT(where.file_name(), int(where.line())) << "expected item " << index << " of a list of " << size;
        throw Missing("the list is too short");
    }
    return *std::next(std::begin(list), std::ptrdiff_t(index));
}

template <typename List> ItemOf<List> first(List &&list, std::source_location where = std::source_location::current())
{
    return at(std::forward<List>(list), 0, where);
}

template <typename List> ItemOf<List> last(List &&list, std::source_location where = std::source_location::current())
{
    const auto size = std::size(list);
    return at(std::forward<List>(list), size == 0 ? 0 : std::size_t(size) - 1, where);
}

} // namespace Listed
