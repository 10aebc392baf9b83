/*
 * Turns a Reply into a cpp-httplib response. send_reply waits out the head delay and sets the
 * status and headers; a plain reply is then handed over as a finished body, while one with body
 * faults gets a content provider that runs write_body after the handler has returned. Waits and
 * writes in that body go through SinkWriter, which consults the stop signal, so stopping the peer
 * ends the answer early.
 */
#include "test_peer/reply_sender.h"

#include <algorithm>

#include <httplib.h>

namespace tovlane::test_peer {
namespace {

class SinkWriter final : public BodyWriter {
 public:
  SinkWriter(httplib::DataSink& sink, StopSignal& stop) : sink_(sink), stop_(stop) {}
  bool write(std::string_view bytes) override {
    return !stop_.stopping() && (bytes.empty() || sink_.write(bytes.data(), bytes.size()));
  }
  bool wait(std::chrono::milliseconds duration) override { return stop_.wait_for(duration); }

 private:
  httplib::DataSink& sink_;
  StopSignal& stop_;
};

// An optional fault set to zero still counts: cut_after = 0 takes the streamed path and cuts
// before the first byte.
bool has_body_faults(const Reply& reply) {
  return reply.framing != Framing::Length || reply.declared_length || reply.cut_after || reply.stall_after ||
         reply.drip_bytes > 0 || reply.stream;
}

// Writes the body with its faults; true when the body went out whole and
// the connection may end normally, false to cut it.
bool write_body(const Reply& reply, BodyWriter& writer) {
  if (reply.stream) return reply.stream(writer);
  const std::string& body = reply.body;
  std::size_t end = std::min(body.size(), reply.cut_after.value_or(body.size()));
  std::size_t sent = 0;
  bool stalled = false;
  // Returns true to carry on. It waits at most once, when sent is exactly stall_after; a stall
  // point past the end is never reached.
  auto stall_here = [&] {
    if (stalled || !reply.stall_after || sent != *reply.stall_after) return true;
    stalled = true;
    return writer.wait(reply.stall_for);
  };
  while (sent < end) {
    if (!stall_here()) return false;
    std::size_t piece = reply.drip_bytes > 0 ? reply.drip_bytes : end - sent;
    // Clipped so that sent lands on the stall point: with drip_bytes 4 and stall_after 6 the
    // pieces are 4, then 2, then the stall.
    if (reply.stall_after && sent < *reply.stall_after) piece = std::min(piece, *reply.stall_after - sent);
    piece = std::min(piece, end - sent);
    if (reply.drip_bytes > 0 && !writer.wait(reply.drip_interval)) return false;
    if (!writer.write(std::string_view(body).substr(sent, piece))) return false;
    sent += piece;
  }
  // Catches a stall point at the very end, which the loop exits before testing.
  if (!stall_here()) return false;
  if (reply.cut_after) return false;
  // With 10 bytes sent against a declared 8388609 this is false, and the connection is cut.
  return reply.framing != Framing::Length || sent == reply.declared_length.value_or(body.size());
}

}  // namespace

void send_reply(std::shared_ptr<const Reply> reply, httplib::Response& response, StopSignal& stop) {
  if (reply->head_delay.count() > 0 && !stop.wait_for(reply->head_delay)) {
    response.status = 503;
    return;
  }
  response.status = reply->status;
  for (const auto& [name, value] : reply->headers) response.set_header(name, value);

  if (!has_body_faults(*reply)) {
    response.body = reply->body;
    if (!reply->content_type.empty()) response.set_header("Content-Type", reply->content_type);
    return;
  }
  Framing framing = reply->stream ? Framing::Chunked : reply->framing;
  // Runs after send_reply has returned, so it shares ownership of the reply; stop is held by
  // reference and must outlive the response. One call writes the whole body, so the offsets passed
  // below are ignored.
  auto provide = [reply, framing, &stop](httplib::DataSink& sink) {
    SinkWriter writer(sink, stop);
    if (!write_body(*reply, writer)) return false;
    if (framing != Framing::Length) sink.done();
    return true;
  };
  switch (framing) {
    case Framing::Length:
      response.set_content_provider(
          static_cast<std::size_t>(reply->declared_length.value_or(reply->body.size())), reply->content_type,
          [provide](std::size_t, std::size_t, httplib::DataSink& sink) { return provide(sink); });
      break;
    case Framing::Chunked:
      response.set_chunked_content_provider(
          reply->content_type, [provide](std::size_t, httplib::DataSink& sink) { return provide(sink); });
      break;
    case Framing::UntilClose:
      response.set_content_provider(reply->content_type,
                                    [provide](std::size_t, httplib::DataSink& sink) { return provide(sink); });
      break;
  }
}

}  // namespace tovlane::test_peer
