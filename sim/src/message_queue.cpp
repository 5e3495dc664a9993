/*
 * Implements the bounded MessageQueue. push evicts from the front until the new message fits both
 * the count cap and the byte cap, and held_bytes keeps the summed footprints, so every removal
 * subtracts exactly what push added.
 */
#include "message_queue.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "program/program_messages.h"

namespace temla::korvu_sim
{

std::size_t MessageQueue::footprint(const common_interface::RobotMsg &message)
{
    // An estimate: the object itself, its source text, and for each arg its object size plus its
    // characters.
    std::size_t bytes = sizeof(message) + message.source.size();
    for (const auto &arg : message.args) {
        bytes += sizeof(arg) + arg.size();
    }
    return bytes;
}

void MessageQueue::push(common_interface::RobotMsg message)
{
    const std::size_t size = footprint(message);
    // The loop stops on an empty queue, so a single message larger than kMaxBytes is still stored,
    // alone.
    while (!messages.empty() && (messages.size() >= kMaxMessages || held_bytes + size > kMaxBytes)) {
        popFront();
    }
    held_bytes += size;
    messages.push_back(std::move(message));
}

std::deque<common_interface::RobotMsg> MessageQueue::takeAll()
{
    held_bytes = 0;
    return std::exchange(messages, {});
}

std::vector<common_interface::RobotMsg> MessageQueue::takeBatch()
{
    // With no batch end in the queue, the whole queue is taken; otherwise the ending message is
    // included.
    auto end = std::find_if(messages.begin(), messages.end(), program::endsBatch);
    if (end != messages.end()) {
        ++end;
    }
    std::vector<common_interface::RobotMsg> batch(std::make_move_iterator(messages.begin()),
                                                  std::make_move_iterator(end));
    messages.erase(messages.begin(), end);
    for (const auto &message : batch) {
        // Footprints are taken from the batch, which holds the moved contents, so they match what
        // push added.
        held_bytes -= footprint(message);
    }
    return batch;
}

void MessageQueue::popFront()
{
    held_bytes -= footprint(messages.front());
    messages.pop_front();
}

}  // namespace temla::korvu_sim
