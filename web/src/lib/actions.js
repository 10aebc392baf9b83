// An item's next action and how far its actions have got.

// The first action not done, in the order the list arrives; undefined when
// every action is done or there is none.
export const nextAction = (item) => item.actions.find((action) => !action.done);

// {position, total}: position is the done count plus one, so it passes total
// once every action is done.
export function actionProgress(actions) {
  const done = actions.filter((action) => action.done).length;
  return { position: done + 1, total: actions.length };
}
