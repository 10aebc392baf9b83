// Items pinned on this device. Never synced; whether the item exists is the
// facade's business.
#include "core/store/row_values.h"
#include "core/store/store.h"

namespace tovlane::store {

Expected<std::vector<Uuid>, model::Error> Store::pinned_items() {
  auto statement = prepare("SELECT item_id FROM pinned_items");
  if (!statement) return fail(std::move(statement).error());
  return read_rows(*statement, [](const Statement& row) { return read_id(row, 0); });
}

Expected<Unit, model::Error> Store::set_pinned(const Uuid& id, bool pinned) {
  auto statement = prepare(pinned ? "INSERT OR IGNORE INTO pinned_items (item_id) VALUES (?1)"
                                  : "DELETE FROM pinned_items WHERE item_id = ?1");
  if (!statement) return fail(std::move(statement).error());
  TOVLANE_TRY(statement->bind_text(1, id.to_string()));
  return statement->run();
}

}  // namespace tovlane::store
