#pragma once
// Where a run of string bytes that JSON text carries unchanged ends. Ranks
// and descriptions run to thousands of bytes, and every one of them is looked
// at when a push body is read from the store and written again, so the runs
// are found a block of bytes at a time.
#include <cstddef>
#include <string_view>

namespace tovlane::json {

// The first position at or after `from` holding a byte a writer must escape
// (the quotation mark, the backslash or a control character below 0x20);
// text.size() when there is none.
std::size_t end_of_unescaped_run(std::string_view text, std::size_t from);

// The first position at or after `from` holding a byte a reader must look at
// (the quotation mark, the backslash, a control character below 0x20 or any
// byte of 0x80 and above, which starts or continues a UTF-8 sequence);
// text.size() when there is none.
std::size_t end_of_plain_ascii_run(std::string_view text, std::size_t from);

}  // namespace tovlane::json
