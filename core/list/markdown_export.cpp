// The facade's Markdown export: reads only, records nothing.
#include <utility>

#include "core/list/markdown.h"
#include "core/list/tovlane.h"
#include "core/list/visible_queries.h"

namespace tovlane {

// Contexts and items are both taken from one visible state, so the sections and their contents
// agree. If that state cannot be had, its error is returned.
Tovlane::Result<std::string> Tovlane::export_markdown(const LocalZone& zone) {
  auto kept = kept_visible();
  if (!kept) return fail(std::move(kept).error());
  const model::Visible& visible = **kept;
  const std::vector<model::ContextView> contexts = queries::context_views(visible);
  return markdown::render(visible, contexts, zone);
}

}  // namespace tovlane
