// Two units' entries compared, each case typed out: what differs and what does not, in the
// words the compare prints.

#include "report_compare.h"

#include <gtest/gtest.h>

namespace {

using report::CommandResult;
using report::InquiryResult;

InquiryResult Answered(const char* inquiry, const char* reply, bool masked = false)
{
    CommandFrame q, r;
    HexTextToBytes(inquiry, q);
    HexTextToBytes(reply, r);
    return {q, r, {}, masked};
}

InquiryResult Refused(const char* inquiry, const char* error)
{
    CommandFrame q;
    HexTextToBytes(inquiry, q);
    return {q, std::nullopt, error, false};
}

TEST(ReportCompare, InquiriesCommandsAndIdentity)
{
    const struct {
        const char* name;
        InquiryResult unit, reference;
        bool visca;
        std::vector<std::string> differences;
    } kInquiries[] = {
        {"SameReply", Answered("81 09 04 35 FF", "90 50 00 FF"), Answered("81 09 04 35 FF", "90 50 00 FF"), true, {}},
        // A public report may give a reply as its data alone, and another camera's address.
        {"DataAloneAndAnotherAddress", Answered("81 09 04 35 FF", "A0 50 00 FF"), Answered("82 09 04 35 FF", "00"), true, {}},
        {"AnotherValue", Answered("81 09 04 35 FF", "90 50 00 FF"), Answered("81 09 04 35 FF", "90 50 01 FF"), true,
         {"another value: 90 50 00 FF, the reference's 90 50 01 FF"}},
        // A position moves: its value is not compared, its shape (four nibbles each) is.
        {"APositionElsewhere", Answered("81 09 06 12 FF", "90 50 00 00 00 00 00 00 00 00 FF"),
         Answered("81 09 06 12 FF", "90 50 0F 0C 05 0B 00 01 02 03 FF"), true, {}},
        {"APositionOfAnotherShape", Answered("81 09 04 47 FF", "90 50 00 00 00 00 FF"), Answered("81 09 04 47 FF", "90 50 10 00 00 00 FF"),
         true, {"a reply of another shape: 90 50 00 00 00 00 FF, the reference's 90 50 10 00 00 00 FF"}},
        {"AnotherLength", Answered("81 09 04 47 FF", "90 50 00 00 FF"), Answered("81 09 04 47 FF", "90 50 00 00 00 00 FF"), true,
         {"a reply of 5 bytes (90 50 00 00 FF), the reference's of 7 (90 50 00 00 00 00 FF)"}},
        {"TheMaskedId", Answered("81 09 04 22 FF", "90 50 00 00 00 00 FF", true), Answered("81 09 04 22 FF", "90 50 00 00 00 00 FF", true),
         true, {}},
        {"RefusedByTheReference", Answered("81 09 04 5B FF", "90 50 00 FF"), Refused("81 09 04 5B FF", "syntax error"), true,
         {"answered 90 50 00 FF, the reference refused it (syntax error)"}},
        {"TheSameErrorInOtherWords", Refused("81 09 04 5B FF", "not executable"), Refused("81 09 04 5B FF", "command not executable"),
         true, {}},
        {"NoReplyAndAnError", Refused("81 09 7E 7E 00 FF", "no reply"), Refused("81 09 7E 7E 00 FF", "syntax error"), true,
         {"gave no reply, the reference refused it (syntax error)"}},
        {"PelcoDPanElsewhere", Answered("FF 01 00 51 00 00 52", "FF 01 00 59 73 51 1E"),
         Answered("FF 01 00 51 00 00 52", "FF 01 00 59 00 10 6A"), false, {}},
        {"PelcoDTheWrongAnswer", Answered("FF 01 00 51 00 00 52", "FF 01 00 5B 00 00 5C"),
         Answered("FF 01 00 51 00 00 52", "FF 01 00 59 00 10 6A"), false,
         {"a reply of another shape: FF 01 00 5B 00 00 5C, the reference's FF 01 00 59 00 10 6A"}},
    };
    for (const auto& c : kInquiries)
        EXPECT_EQ(report::CompareInquiry(c.unit, c.reference, c.visca), c.differences) << c.name;

    const CommandResult completed{"power", {0x81, 0x01, 0x04, 0x00, 0x02, 0xFF}, "completed"};
    EXPECT_TRUE(report::CompareCommand(completed, completed).empty());
    EXPECT_EQ(report::CompareCommand(completed, {"power", completed.command, "ack"}),
              (std::vector<std::string>{"completed, the reference acknowledged it and never completed it"}));
    EXPECT_EQ(report::CompareCommand({"power", completed.command, "error 7A"}, completed),
              (std::vector<std::string>{"refused it (error 7A), the reference completed"}));

    EXPECT_EQ(report::CompareCamera({0x0000, 0x0001, 0x0100, "", ""}, {0x0000, 0x0002, std::nullopt, "Maker", ""}),
              (std::vector<std::string>{"model 0001, the reference's 0002"}));
    EXPECT_EQ(report::CompareCamera({}, {0x0001, std::nullopt, std::nullopt, "", ""}),
              (std::vector<std::string>{"vendor unknown, the reference's 0001"}));
}

} // namespace
