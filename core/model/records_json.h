#pragma once
// JSON forms of the records: compact objects with keys in declaration order,
// absent values as null, UUIDs hyphenated lower case, times RFC 3339 in UTC.
//
// Writers: serialize(record) gives the text; write(writer, record) embeds the
// record in a larger document. Lists are arrays.
// Readers: read_*(value) read a parsed value (an object, or an array of the
// values in declaration order); for text or bytes use
// json::decode(text, read_new_items) and the like.
#include <string>
#include <vector>

#include "core/base/json_reader.h"
#include "core/base/json_writer.h"
#include "core/model/records.h"

namespace tovlane::model {

void write(json::Writer& writer, Status status);
void write(json::Writer& writer, Placement placement);
void write(json::Writer& writer, const Note& note);
void write(json::Writer& writer, const Action& action);
void write(json::Writer& writer, const Item& item);
void write(json::Writer& writer, const ContextSwitch& context_switch);
void write(json::Writer& writer, const Preferences& preferences);
void write(json::Writer& writer, const NewItems& new_items);
void write(json::Writer& writer, const Usage& usage);
void write(json::Writer& writer, const std::vector<Note>& notes);
void write(json::Writer& writer, const std::vector<Action>& actions);
void write(json::Writer& writer, const std::vector<Item>& items);

std::string serialize(Status status);
std::string serialize(Placement placement);
std::string serialize(const Note& note);
std::string serialize(const Action& action);
std::string serialize(const Item& item);
std::string serialize(const ContextSwitch& context_switch);
std::string serialize(const Preferences& preferences);
std::string serialize(const NewItems& new_items);
std::string serialize(const Usage& usage);
std::string serialize(const std::vector<Note>& notes);
std::string serialize(const std::vector<Action>& actions);
std::string serialize(const std::vector<Item>& items);

json::Result<Status> read_status(const json::Value& value);
json::Result<Placement> read_placement(const json::Value& value);
json::Result<Note> read_note(const json::Value& value);
json::Result<Action> read_action(const json::Value& value);
json::Result<std::vector<Note>> read_notes(const json::Value& value);
json::Result<std::vector<Action>> read_actions(const json::Value& value);
json::Result<ContextSwitch> read_context_switch(const json::Value& value);
json::Result<Preferences> read_preferences(const json::Value& value);
json::Result<NewItems> read_new_items(const json::Value& value);
json::Result<Usage> read_usage(const json::Value& value);

}  // namespace tovlane::model
