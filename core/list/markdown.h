#pragma once
// The Markdown text of the list export: meant for reading, never read back.
// It must not depend on the process locale: month names are English,
// numbers plain digits, and white space is Unicode's White_Space set.
// Lines end in LF only.
#include <span>
#include <string>
#include <string_view>

#include "core/base/timestamp.h"
#include "core/list/local_zone.h"
#include "core/model/records.h"
#include "core/model/views.h"
#include "core/model/visible.h"

namespace tovlane::markdown {

// The whole export: "# Tovlane", then one section for each entry of
// `contexts` (in that order) that has items, or "The list is empty.".
std::string render(const model::Visible& visible, std::span<const model::ContextView> contexts,
                   const LocalZone& zone);

// Appends the item's block: heading, snooze line, description, next actions
// and notes, each only when there is something to write.
void write_item(std::string& text, const model::Item& item, const LocalZone& zone);

// The time on the zone's clock as "5 Mar 2025 09:07" (seconds dropped).
std::string local(Timestamp time, const LocalZone& zone);

// The same words on one line: runs of white space become one space, none
// at either end.
std::string one_line(std::string_view text);

}  // namespace tovlane::markdown
