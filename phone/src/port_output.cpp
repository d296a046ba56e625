/*
 * Queues outgoing chunks for the port to drain in order.
 */
#include "port_output.h"

namespace orin::phone {

void PortOutput::send(std::string bytes, std::chrono::milliseconds delay) {
  // An empty chunk is still queued when it carries a delay, so it works as a pause.
  if (bytes.empty() && delay.count() == 0) return;
  chunks_.push_back({delay, std::move(bytes), false});
}

void PortOutput::hangUp() { chunks_.push_back({std::chrono::milliseconds(0), {}, true}); }

std::string PortOutput::text() const {
  std::string all;
  for (const OutputChunk& chunk : chunks_) all += chunk.bytes;
  return all;
}

}  // namespace orin::phone
