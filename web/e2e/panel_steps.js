// Steps the panel's browser suites share.

// Two frames on, every render and resize the page had coming has been drawn.
export const settled = (panel) =>
  panel.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

// A fresh panel page, its top ten opened with the mouse (the pointer over
// the panel) and drawn at its size: a resize during a drag would cancel it.
export async function openTopTen(rig) {
  rig.calls.length = 0;
  const panel = await rig.open("index.html");
  await rig.waitForCalls("snapshot", { window: "main" });
  await rig.fakeEvent("pointer", true);
  await panel.getByRole("button", { name: "Show top 10" }).first().click();
  await rig.until(() => rig.callsOf("set_mode", "main").at(-1)?.args.mode === "topTen", "set_mode topTen");
  await settled(panel);
  return panel;
}
