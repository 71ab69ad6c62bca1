#pragma once
// A VISCA-over-IP far end on 127.0.0.1, served by a thread: it answers RESET at once, drops
// the first sending of every message and answers its repeat with ACK and completion, each
// carrying the message's number. Apart from the measuring program, whose namespace send
// cannot meet the socket headers' send().

#include <memory>
#include <string>

class DropFirstFarEnd {
public:
    DropFirstFarEnd();
    ~DropFirstFarEnd();
    std::string Url() const;

private:
    struct Serving;
    std::unique_ptr<Serving> m_serving;
};
