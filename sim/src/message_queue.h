#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include "korvu_protocol/types.h"

namespace temla::korvu_sim
{

// Robot messages waiting for a channel, bounded in count and in bytes: past either bound the
// oldest are dropped, so that a program or a scenario raising messages faster than any client
// reads them holds a bounded part of the simulator's memory.
class MessageQueue
{
public:
    static constexpr std::size_t kMaxMessages = 100000;
    static constexpr std::size_t kMaxBytes = 4u * 1024u * 1024u;

    void push(common_interface::RobotMsg message);
    // Every message, oldest first; the queue is left empty.
    std::deque<common_interface::RobotMsg> takeAll();
    // The messages of the next frame: up to and including the first that ends a batch.
    std::vector<common_interface::RobotMsg> takeBatch();
    bool empty() const { return messages.empty(); }
    std::size_t size() const { return messages.size(); }
    std::size_t bytes() const { return held_bytes; }

    // The memory a message takes, its texts included.
    static std::size_t footprint(const common_interface::RobotMsg &message);

private:
    void popFront();

    std::deque<common_interface::RobotMsg> messages;
    std::size_t held_bytes = 0;
};

}  // namespace temla::korvu_sim
