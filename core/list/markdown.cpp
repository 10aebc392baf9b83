/*
 * Builds the Markdown export by appending to one string. Visible items are grouped by context,
 * each group is put in export order, and each item is written as a heading followed by its
 * optional parts. The helpers for those parts start with their own newline and write nothing when
 * there is nothing to show, so the blank lines come out right for any combination. Titles, context
 * names and action texts are flattened to one line, while descriptions and notes keep their line
 * breaks.
 */
#include "core/list/markdown.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/base/text.h"
#include "core/base/utf8.h"
#include "core/list/visible_queries.h"
#include "core/model/ordering.h"

namespace tovlane::markdown {
namespace {

constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Decimal digits written by hand: the C library's number formatting may
// follow the locale.
void append_number(std::string& out, std::int64_t value, std::size_t min_digits) {
  const bool negative = value < 0;
  // Negating after the cast to unsigned is defined even for the smallest 64-bit value, whose
  // positive counterpart does not fit in std::int64_t.
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value)
                                     : static_cast<std::uint64_t>(value);
  std::string digits;
  // Digits are collected from the last to the first and reversed when appended. The body runs at
  // least once so that 0 gives a digit; 7 with min_digits 2 is collected as "70" and written as
  // "07". A minus sign does not count towards min_digits.
  do {
    digits.push_back(static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  while (digits.size() < min_digits) digits.push_back('0');
  if (negative) out.push_back('-');
  out.append(digits.rbegin(), digits.rend());
}

// The text without White_Space code points at its end.
std::string_view trim_end(std::string_view text) {
  // Byte position just after the last character to keep. White space inside the text is kept
  // because a later character moves this past it; malformed bytes count as text.
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const utf8::Decoded decoded = utf8::decode(text, pos);
    pos += decoded.length;
    if (!decoded.valid || !is_white_space(decoded.code_point)) end = pos;
  }
  return text.substr(0, end);
}

// A note's text, trimmed, with every line after the first indented by two
// spaces so it stays inside its list entry.
void append_note_text(std::string& out, std::string_view text) {
  // Trimming comes first, so a line break at the end of a note cannot leave an indented empty line
  // behind. The indent follows LF, so a CR LF pair stays together.
  for (char c : trim_white_space(text)) {
    out.push_back(c);
    if (c == '\n') out += "  ";
  }
}

void append_snooze(std::string& text, const model::Item& item, const LocalZone& zone) {
  // Written whether or not the time has passed: the export shows what is stored.
  if (item.status != model::Status::Open || !item.snoozed_until) return;
  text += "\nSnoozed until ";
  text += local(*item.snoozed_until, zone);
  text += ".\n";
}

void append_description(std::string& text, const model::Item& item) {
  if (!item.description) return;
  // Only the end is trimmed, so indentation on the first line survives.
  const std::string_view description = trim_end(*item.description);
  if (description.empty()) return;
  text += '\n';
  text += description;
  text += '\n';
}

void append_actions(std::string& text, const model::Item& item) {
  if (item.actions.empty()) return;
  text += "\nNext actions:\n\n";
  for (const model::Action& action : item.actions) {
    text += action.done ? "- [x] " : "- [ ] ";
    // Flattened because a line break in the action's text could otherwise end the checkbox entry.
    text += one_line(action.text);
    text += '\n';
  }
}

void append_notes(std::string& text, const model::Item& item, const LocalZone& zone) {
  if (item.notes.empty()) return;
  text += "\nNotes:\n\n";
  for (const model::Note& note : item.notes) {
    text += "- ";
    text += local(note.added_at, zone);
    text += ": ";
    append_note_text(text, note.text);
    text += '\n';
  }
}

// Open items first, then completed ones, each group in rank order.
void order_for_export(std::vector<model::Item>& items) {
  // The rank sort has to come first: the stable partition then keeps that order within both
  // groups. A completed item ranked "A" thus ends up after an open one ranked "M".
  model::sort_by_rank(items);
  std::stable_partition(items.begin(), items.end(), [](const model::Item& item) {
    return item.status != model::Status::Completed;
  });
}

}  // namespace

std::string render(const model::Visible& visible, std::span<const model::ContextView> contexts,
                   const LocalZone& zone) {
  std::string text = "# Tovlane\n";
  bool wrote_section = false;
  queries::ItemsByContext groups = queries::items_by_context(visible);
  for (const model::ContextView& context : contexts) {
    std::vector<model::Item> items = groups.take(context.id);
    // A context without items gets no heading. If that holds for all of them, wrote_section stays
    // false and the empty-list line is written.
    if (items.empty()) continue;
    order_for_export(items);
    text += "\n## ";
    text += one_line(context.name);
    text += '\n';
    for (const model::Item& item : items) write_item(text, item, zone);
    wrote_section = true;
  }
  if (!wrote_section) text += "\nThe list is empty.\n";
  return text;
}

void write_item(std::string& text, const model::Item& item, const LocalZone& zone) {
  text += "\n### ";
  text += one_line(item.title);
  if (item.status == model::Status::Completed) text += " (completed)";
  text += '\n';
  append_snooze(text, item, zone);
  append_description(text, item);
  append_actions(text, item);
  append_notes(text, item, zone);
}

std::string local(Timestamp time, const LocalZone& zone) {
  const LocalDateTime at = zone.to_local(time);
  std::string text;
  append_number(text, at.date.day, 1);
  text += ' ';
  // Months count from 1. The remainder keeps the index inside the table whatever the month's
  // value.
  text += kMonths[static_cast<std::size_t>(at.date.month - 1) % kMonths.size()];
  text += ' ';
  append_number(text, at.date.year, 4);
  text += ' ';
  append_number(text, at.second_of_day / 3600, 2);
  text += ':';
  // For 09:07:59, second_of_day is 32879: divided by 3600 it gives hour 9, and divided by 60 it
  // gives 547, whose remainder by 60 is minute 7.
  append_number(text, at.second_of_day / 60 % 60, 2);
  return text;
}

std::string one_line(std::string_view text) {
  std::string joined;
  bool gap = false;  // white space seen since the last word
  for (std::size_t pos = 0; pos < text.size();) {
    const utf8::Decoded decoded = utf8::decode(text, pos);
    if (decoded.valid && is_white_space(decoded.code_point)) {
      gap = true;
    } else {
      // The space is written only when another word follows, so white space at either end leaves
      // no trace and a run between words gives one space.
      if (gap && !joined.empty()) joined += ' ';
      gap = false;
      joined.append(text.substr(pos, decoded.length));
    }
    pos += decoded.length;
  }
  return joined;
}

}  // namespace tovlane::markdown
