/*
 * Hears pointer warps by recording the X requests that make them, over two connections: control_
 * creates and ends the recording context, while recording_ carries its data. The recording runs
 * from construction to destruction, and arming merely sets the callback. When recording_ becomes
 * readable, on_readable has Xlib hand the data to on_record, which sets heard_, and then calls the
 * callback once. A null recording_ means that the watch does not work.
 */
#include "desktop/framework/gtk/pointer_warp_watch.h"

#include <utility>

// Last: the X11 headers define macros that clash with other headers.
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XI2proto.h>
#include <X11/extensions/record.h>

namespace tovlane::desktop {

namespace {

// Takes each copy the recording sends; the first marks a warp heard.
void on_record(XPointer heard, XRecordInterceptData* data) {
  // The recording's start is announced here too, under another category, and must not count as a
  // warp.
  if (data->category == XRecordFromClient) *reinterpret_cast<bool*>(heard) = true;
  XRecordFreeData(data);
}

}  // namespace

PointerWarpWatch::PointerWarpWatch(const char* display_name) {
  if (display_name == nullptr || start_recording(display_name)) return;
  // Undoes whatever part of the setup succeeded; the context is freed over control_, so that
  // connection closes last.
  if (recording_ != nullptr) XCloseDisplay(std::exchange(recording_, nullptr));
  if (context_ != 0) XRecordFreeContext(control_, context_);
  if (control_ != nullptr) XCloseDisplay(std::exchange(control_, nullptr));
  context_ = 0;
}

bool PointerWarpWatch::start_recording(const char* display_name) {
  control_ = XOpenDisplay(display_name);
  int major = 0;
  int minor = 0;
  if (control_ == nullptr || !XRecordQueryVersion(control_, &major, &minor)) return false;
  XRecordRange* ranges[2] = {XRecordAllocRange(), XRecordAllocRange()};
  if (ranges[0] == nullptr || ranges[1] == nullptr) return false;
  ranges[0]->core_requests.first = ranges[0]->core_requests.last = X_WarpPointer;
  int count = 1;
  int xinput = 0;
  int event = 0;
  int error = 0;
  if (XQueryExtension(control_, "XInputExtension", &xinput, &event, &error)) {
    // Extension major opcodes are assigned by the server, hence the query; equal first and last
    // values narrow the range to one request.
    ranges[1]->ext_requests.ext_major.first = ranges[1]->ext_requests.ext_major.last = static_cast<unsigned char>(xinput);
    ranges[1]->ext_requests.ext_minor.first = ranges[1]->ext_requests.ext_minor.last = X_XIWarpPointer;
    count = 2;
  }
  XRecordClientSpec clients = XRecordAllClients;
  context_ = XRecordCreateContext(control_, 0, &clients, 1, ranges, count);
  XFree(ranges[0]);
  XFree(ranges[1]);
  if (context_ == 0) return false;
  // The server must have created the context before the second connection names it, as requests on
  // separate connections have no order between them.
  XSync(control_, False);
  recording_ = XOpenDisplay(display_name);
  if (recording_ == nullptr ||
      !XRecordEnableContextAsync(recording_, context_, on_record, reinterpret_cast<XPointer>(&heard_)))
    return false;
  GIOChannel* channel = g_io_channel_unix_new(ConnectionNumber(recording_));
  source_ = g_io_add_watch(channel, G_IO_IN, on_readable, this);
  g_io_channel_unref(channel);
  return true;
}

PointerWarpWatch::~PointerWarpWatch() {
  if (recording_ == nullptr) return;
  g_source_remove(source_);
  XRecordDisableContext(control_, context_);
  XRecordFreeContext(control_, context_);
  XSync(control_, False);
  XCloseDisplay(recording_);
  XCloseDisplay(control_);
}

void PointerWarpWatch::arm(std::function<void()> warped) {
  if (recording_ != nullptr) warped_ = std::move(warped);
}

gboolean PointerWarpWatch::on_readable(GIOChannel*, GIOCondition, gpointer data) {
  auto* self = static_cast<PointerWarpWatch*>(data);
  self->heard_ = false;
  XRecordProcessReplies(self->recording_);
  // Several warps read in one pass make one call, and the callback is taken out first so that it
  // can arm again.
  if (self->heard_ && self->warped_) std::exchange(self->warped_, nullptr)();
  return G_SOURCE_CONTINUE;
}

}  // namespace tovlane::desktop
