// Decoded frames read as answers to a question, and as questions.

#include "decoder_support.h"
#include "reply.h"

#include <gtest/gtest.h>

namespace {

using decode::ReplyKind;
using decode_test::DecodeAll;

decode::LineFrame Decoded(const std::string& text)
{
    const auto records = DecodeAll(Hex(text));
    EXPECT_EQ(records.size(), 1u) << text;
    return records.at(0);
}

const char* KindName(ReplyKind kind)
{
    switch (kind) {
    case ReplyKind::NotAReply: return "not a reply";
    case ReplyKind::ViscaAck: return "ACK";
    case ReplyKind::ViscaCompletion: return "completion";
    case ReplyKind::ViscaError: return "error";
    case ReplyKind::ViscaAddressReply: return "address reply";
    case ReplyKind::ViscaInquiryReply: return "inquiry reply";
    case ReplyKind::ModbusEcho: return "echo";
    case ReplyKind::ModbusReadReply: return "read reply";
    case ReplyKind::ModbusException: return "exception";
    case ReplyKind::PelcoDPosition: return "PELCO-D position";
    }
    return "?";
}

struct ReplyCase {
    const char* answer;
    const char* question;  // "" when not known
    ReplyKind kind;
    int address, socket, code;
    const char* meaning;
};

void ExpectReplies(std::initializer_list<ReplyCase> cases)
{
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(std::string(c.answer) + " to [" + c.question + "]");
        const auto question = Hex(c.question);
        const decode::Reply r = decode::ReadReply(Decoded(c.answer), question);
        EXPECT_STREQ(KindName(r.kind), KindName(c.kind));
        EXPECT_EQ(r.address, c.address);
        EXPECT_EQ(r.socket, c.socket);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.meaning, c.meaning);
    }
}

TEST(Reply, ViscaAnswers)
{
    ExpectReplies({
        {"90 41 FF", "", ReplyKind::ViscaAck, 1, 1, 0, "ACK (socket 1)"},
        {"90 51 FF", "81 01 04 07 02 FF", ReplyKind::ViscaCompletion, 1, 1, 0, "completion (socket 1)"},
        {"A0 42 FF", "82 01 06 04 FF", ReplyKind::ViscaAck, 2, 2, 0, "ACK (socket 2)"},
        {"90 50 FF", "81 01 00 01 FF", ReplyKind::ViscaCompletion, 1, 0, 0, "completion"},
        {"90 60 01 FF", "81 01 04 07 02 FF", ReplyKind::ViscaError, 1, 0, 0x01, "error: message length error"},
        {"90 60 02 FF", "", ReplyKind::ViscaError, 1, 0, 0x02, "error: syntax error"},
        {"90 60 03 FF", "", ReplyKind::ViscaError, 1, 0, 0x03, "error: command buffer full"},
        {"90 61 04 FF", "81 21 FF", ReplyKind::ViscaError, 1, 1, 0x04, "error: command cancelled (socket 1)"},
        {"90 62 05 FF", "81 22 FF", ReplyKind::ViscaError, 1, 2, 0x05, "error: no socket (socket 2)"},
        {"90 61 41 FF", "81 01 06 04 FF", ReplyKind::ViscaError, 1, 1, 0x41, "error: command not executable (socket 1)"},
        {"88 30 02 FF", "88 30 01 FF", ReplyKind::ViscaAddressReply, 1, 0, 0, "address reply: 1 camera (next address 2)"},
        {"88 30 01 FF", "88 30 01 FF", ReplyKind::ViscaAddressReply, 0, 0, 0, "address reply: no camera (next address 1)"},
        {"88 01 00 01 FF", "88 01 00 01 FF", ReplyKind::ViscaCompletion, 0, 0, 0,
         "interface clear (all cameras): come back round the chain"},
        // Inquiry answers, read by the inquiry.
        {"90 50 02 FF", "81 09 04 00 FF", ReplyKind::ViscaInquiryReply, 1, 0, 0, "power: on"},
        {"90 50 03 FF", "81 09 04 00 FF", ReplyKind::ViscaInquiryReply, 1, 0, 0, "power: off (standby)"},
        {"90 50 01 02 03 04 FF", "81 09 04 47 FF", ReplyKind::ViscaInquiryReply, 1, 0, 0, "zoom position 0x1234"},
        {"90 50 0F 0E 0D 0C FF", "81 09 04 48 FF", ReplyKind::ViscaInquiryReply, 1, 0, 0, "focus position 0xFEDC"},
        {"90 50 00 01 02 03 0F 0F 00 00 FF", "81 09 06 12 FF", ReplyKind::ViscaInquiryReply, 1, 0, 0,
         "pan/tilt position: pan 0x0123 (291), tilt 0xFF00 (-256)"},
        {"90 50 01 02 03 04 FF", "", ReplyKind::ViscaInquiryReply, 1, 0, 0, "inquiry answer: 01 02 03 04"},
        // Answers that do not fit the question.
        {"A0 41 FF", "81 01 06 04 FF", ReplyKind::NotAReply, 0, 0, 0,
         "camera 2 answers a question for camera 1: ACK (socket 1)"},
        {"90 50 02 FF", "81 01 04 00 02 FF", ReplyKind::NotAReply, 0, 0, 0,
         "inquiry answer: 02, but the question was no inquiry"},
        {"88 30 02 FF", "81 01 06 04 FF", ReplyKind::NotAReply, 0, 0, 0, "address set: first camera address 2"},
        {"90 51 FF", "81 09 04 47 FF", ReplyKind::NotAReply, 0, 0, 0,
         "completion (socket 1), but the question was an inquiry"},
        // Frames that are no answer at all.
        {"90 38 FF", "", ReplyKind::NotAReply, 0, 0, 0, "network change"},
        {"81 01 06 04 FF", "", ReplyKind::NotAReply, 0, 0, 0, "pan/tilt home"},
        {"FF 01 00 00 00 00 01", "", ReplyKind::NotAReply, 0, 0, 0, "stop"},
        {"13 37", "", ReplyKind::NotAReply, 0, 0, 0, "unknown bytes"},
    });
}

TEST(Reply, ModbusAnswers)
{
    ExpectReplies({
        {"01 06 00 01 00 02 59 CB", "01 06 00 01 00 02 59 CB", ReplyKind::ModbusEcho, 1, 0, 0,
         "echo: send infrared command 2"},
        {"01 06 00 01 00 02 59 CB", "", ReplyKind::ModbusEcho, 1, 0, 0, "echo: send infrared command 2"},
        {"01 86 02 C3 A1", "01 06 00 01 00 02 59 CB", ReplyKind::ModbusException, 1, 0, 0x02,
         "exception to write single register: 02 illegal data address"},
        {"11 83 02 C1 34", "", ReplyKind::ModbusException, 17, 0, 0x02,
         "exception to read holding registers: 02 illegal data address"},
        {"01 03 02 00 07 F9 86", "01 03 00 00 00 01 84 0A", ReplyKind::ModbusReadReply, 1, 0, 0,
         "answer: holding registers 0007"},
        {"11 03 06 02 2B 00 00 00 64 C8 BA", "", ReplyKind::ModbusReadReply, 17, 0, 0,
         "answer: holding registers 022B 0000 0064"},
        {"11 10 00 01 00 02 12 98", "11 10 00 01 00 02 04 00 0A 01 02 C6 F0", ReplyKind::ModbusEcho, 17, 0, 0,
         "answer: wrote 2 registers from 0001"},
        // Answers that do not fit the request, or whose CRC fails.
        {"01 06 00 01 00 01 19 CA", "01 06 00 01 00 02 59 CB", ReplyKind::NotAReply, 0, 0, 0,
         "not the echo of the request: send infrared command 1"},
        {"02 06 00 01 00 02 59 F8", "01 06 00 01 00 02 59 CB", ReplyKind::NotAReply, 0, 0, 0,
         "slave 2 answers a request for slave 1: echo: send infrared command 2"},
        {"01 83 02 C0 F1", "01 06 00 01 00 02 59 CB", ReplyKind::NotAReply, 0, 0, 0,
         "not an answer to this request: exception to read holding registers: 02 illegal data address"},
        {"11 03 06 02 2B 00 00 00 64 C8 BA", "11 03 00 6B 00 01 F7 46", ReplyKind::NotAReply, 0, 0, 0,
         "not an answer to this request: slave 17: answer: holding registers 022B 0000 0064"},
        {"01 06 00 01 00 02 59 CC", "01 06 00 01 00 02 59 CB", ReplyKind::NotAReply, 0, 0, 0,
         "damaged answer, its CRC fails: send infrared command 2"},
        // A request is no answer.
        {"01 03 00 00 00 01 84 0A", "", ReplyKind::NotAReply, 0, 0, 0, "read 1 holding register from 0000"},
    });
}

// A PELCO-D position query's answer carries the query's command byte + 8 and the value in two
// bytes, high first (a low byte FF, the sync byte's value, included).
TEST(Reply, PelcoDPositionAnswers)
{
    ExpectReplies({
        {"FF 01 00 59 30 39 C3", "FF 01 00 51 00 00 52", ReplyKind::PelcoDPosition, 1, 0, 0,
         "pan position 12345 (123.45 degrees)"},
        {"FF 01 00 5B 88 B8 9C", "FF 01 00 53 00 00 54", ReplyKind::PelcoDPosition, 1, 0, 0,
         "tilt position 35000 (350.00 degrees)"},
        {"FF 01 00 5D 12 34 A4", "", ReplyKind::PelcoDPosition, 1, 0, 0, "zoom position 4660"},
        {"FF 01 00 59 01 FF 5A", "FF 01 00 51 00 00 52", ReplyKind::PelcoDPosition, 1, 0, 0, "pan position 511 (5.11 degrees)"},
        {"FF 01 00 59 30 39 C3", "FF 01 00 53 00 00 54", ReplyKind::NotAReply, 0, 0, 0,
         "not the answer to this query: pan position 12345 (123.45 degrees)"},
        {"FF 01 00 59 30 39 C3", "FF 02 00 51 00 00 53", ReplyKind::NotAReply, 0, 0, 0,
         "camera 1 answers a query for camera 2: pan position 12345 (123.45 degrees)"},
        {"FF 01 00 59 30 39 C3", "81 09 06 12 FF", ReplyKind::NotAReply, 0, 0, 0,
         "not the answer to this query: pan position 12345 (123.45 degrees)"},
        {"FF 01 00 59 30 39 C4", "FF 01 00 51 00 00 52", ReplyKind::NotAReply, 0, 0, 0,
         "damaged answer, its sum fails: pan position 12345 (123.45 degrees)"},
        {"FF 01 00 51 00 00 52", "", ReplyKind::NotAReply, 0, 0, 0, "query pan position"},
    });
}

TEST(Reply, Questions)
{
    for (const char* text : {"81 01 06 04 FF", "81 09 04 47 FF", "81 21 FF", "88 30 01 FF", "88 01 00 01 FF",
                             "01 06 00 01 00 02 59 CB", "11 03 00 6B 00 03 76 87",
                             "11 10 00 01 00 02 04 00 0A 01 02 C6 F0", "FF 01 00 51 00 00 52", "FF 01 00 55 00 00 56"})
        EXPECT_TRUE(decode::IsQuestion(Decoded(text))) << text;
    for (const char* text : {"90 41 FF", "90 50 02 FF", "00 06 00 01 00 02 58 1A", "11 03 06 02 2B 00 00 00 64 C8 BA",
                             "11 83 02 C1 34", "11 10 00 01 00 02 12 98", "FF 01 00 00 00 00 01",
                             "A0 01 00 00 00 00 AF 01", "13 37",
                             "FF 01 00 59 30 39 C3", "FF 01 00 07 00 02 0A"})
        EXPECT_FALSE(decode::IsQuestion(Decoded(text))) << text;

    // The address set that has been round the chain is the reply, not a second question.
    const auto records = DecodeAll(Hex("88 30 01 FF 88 30 02 FF"));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(decode::IsQuestion(records[0]));
    EXPECT_FALSE(decode::IsQuestion(records[1]));
    EXPECT_EQ(decode::ReadReply(records[1]).kind, ReplyKind::ViscaAddressReply);
}

} // namespace
