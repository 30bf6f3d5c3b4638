// Texts built to hurt a reader: deep nesting, huge strings of escapes, many members, numbers of
// thousands of digits. Each must end with the right answer and with memory that stays a small
// multiple of the text.

#include "printers.hpp"

#include <shared/protocol/parse.hpp>

#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>

namespace {

// Replacing the global allocation functions is the only way to see what the reader allocates;
// the counters are atomics, so tests on other threads cannot corrupt them.
std::atomic<std::size_t> live_bytes{0};
// The high-water mark of live_bytes since parse_measured last reset it.
std::atomic<std::size_t> peak_bytes{0};

// Adds the block's usable size, which can exceed the size asked for, so release subtracts the same
// figure. The compare-exchange loop reloads peak on each failed attempt and stops once peak is at
// least live.
void count_allocation(void* block) {
    const std::size_t live = live_bytes += malloc_usable_size(block);
    std::size_t peak = peak_bytes.load();
    while (live > peak && !peak_bytes.compare_exchange_weak(peak, live)) {
    }
}

// A zero-size request still gets a distinct block, and failure throws bad_alloc, as a replaceable
// operator new must.
void* allocate(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    count_allocation(block);
    return block;
}

// Subtracts exactly what count_allocation added for this block; a null pointer is ignored, as
// delete requires.
void release(void* block) noexcept {
    if (block != nullptr) {
        live_bytes -= malloc_usable_size(block);
        std::free(block);
    }
}

} // namespace

// The plain and array forms of new and delete all route through allocate and release, so memory
// the reader takes through them is counted.
void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void* block) noexcept {
    release(block);
}
void operator delete[](void* block) noexcept {
    release(block);
}
// The sized forms ignore the given size and rely on the block's usable size, which keeps them in
// step with the count.
void operator delete(void* block, std::size_t /*size*/) noexcept {
    release(block);
}
void operator delete[](void* block, std::size_t /*size*/) noexcept {
    release(block);
}

namespace shared::protocol {
namespace {

/// The most bytes held at once, beyond those held before, while `parse_server_message` reads.
struct Measured {
    // The parse outcome, either a message or an error, kept so the caller can check it.
    tl::expected<ServerMessage, ParseError> result;
    std::size_t peak_extra_bytes;
};

// Resetting peak to the bytes already live makes the difference count only what the parse holds at
// its worst, including the returned message. The text itself is built beforehand and is not
// counted.
Measured parse_measured(const std::string& text) {
    const std::size_t before = live_bytes.load();
    peak_bytes = before;
    auto result = parse_server_message(text);
    return {std::move(result), peak_bytes.load() - before};
}

// Reserving the full length first lets the text grow in a single allocation.
std::string repeated(std::string_view piece, std::size_t count) {
    std::string text;
    text.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i) {
        text.append(piece);
    }
    return text;
}

// Builds "m0":0,"m1":1 and so on, each member followed by a comma, so the caller must close the
// list with a last member.
std::string many_members(std::size_t count) {
    std::string members;
    for (std::size_t i = 0; i < count; ++i) {
        members += "\"m" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    }
    return members;
}

// 1 << 20 is 1,048,576 bytes.
constexpr std::size_t megabyte = 1 << 20;
// A 1 followed by 9,999 zeros: 10,000 digits, far beyond the range of a double.
const std::string ten_thousand_digits = "1" + std::string(9999, '0');

struct HostileCase {
    std::string name;
    std::string text;
    std::optional<ParseErrorKind> refusal; ///< none: the text must read
};

// Each text must get its stated answer while the reader's peak extra memory stays within 12 bytes
// per byte of text plus 4,096. For a megabyte of text that bound is 12,587,008 bytes.
TEST(ParseHostileInput, AnswersRightWithBoundedMemory) {
    // A prefix that ends at the opening quote of an Error message, so the string that follows is
    // read and decoded.
    const std::string error_head = R"({"type":"Error","data":{"code":"InvalidMessage","message":")";
    // Members before "type" are held until the type is known, so brackets there count against
    // nesting and end in NestingTooDeep. The same brackets as an unknown member after "type" are
    // skipped: they are accepted when closed and give EndOfInput when not. Lone surrogates pass
    // when skipped but are refused as Syntax when decoded. Ten thousand digits are refused as
    // Syntax where read or held, yet pass when skipped. Numbers that stay in range but are not
    // accepted as a position come back as WrongType.
    const HostileCase rows[] = {
        {"a megabyte of open brackets", std::string(megabyte, '['), ParseErrorKind::WrongType},
        {"a megabyte of open braces", std::string(megabyte, '{'), ParseErrorKind::Syntax},
        {"a megabyte of brackets in buffered data", R"({"data":)" + std::string(megabyte, '['),
         ParseErrorKind::NestingTooDeep},
        {"a megabyte of brackets skipped, closed",
         R"({"type":"Pong","x":)" + std::string(megabyte / 2, '[') +
             std::string(megabyte / 2, ']') + "}",
         std::nullopt},
        {"a megabyte of brackets skipped, never closed",
         R"({"type":"Pong","x":)" + std::string(megabyte, '['), ParseErrorKind::EndOfInput},
        {"a megabyte of nested objects skipped, closed",
         R"({"type":"Pong","x":)" + repeated(R"({"":)", megabyte / 5) + "0" +
             std::string(megabyte / 5, '}') + "}",
         std::nullopt},
        {"a megabyte string of escapes read", error_head + repeated("\\n", megabyte / 2) + "\"}}",
         std::nullopt},
        {"a megabyte string of escapes buffered",
         R"({"data":{"code":"InvalidMessage","message":")" + repeated("\\u00e9", megabyte / 6) +
             R"("},"type":"Error"})",
         std::nullopt},
        {"a megabyte string of lone surrogates skipped",
         R"({"type":"Pong","x":")" + repeated("\\ud800", megabyte / 6) + "\"}", std::nullopt},
        {"a megabyte string of lone surrogates read",
         error_head + repeated("\\ud800", megabyte / 6) + "\"}}", ParseErrorKind::Syntax},
        {"ten thousand envelope members", "{" + many_members(10000) + R"("type":"Pong"})",
         std::nullopt},
        {"ten thousand payload members",
         R"({"type":"Turn","data":{)" + many_members(10000) + R"("your_turn":true}})",
         std::nullopt},
        {"ten thousand buffered members",
         R"({"data":{)" + many_members(10000) + R"("your_turn":true},"type":"Turn"})",
         std::nullopt},
        {"ten thousand small buffered values",
         R"({"data":{"your_turn":true,"x":[)" + repeated("0,", 10000) + R"(0]},"type":"Turn"})",
         std::nullopt},
        {"ten thousand repeats of one skipped member",
         "{" + repeated(R"("a":null,)", 10000) + R"("type":"Pong"})", std::nullopt},
        {"ten thousand digits read",
         R"({"type":"QueueStatus","data":{"position":)" + ten_thousand_digits + "}}",
         ParseErrorKind::Syntax},
        {"ten thousand digits skipped", R"({"type":"Pong","x":)" + ten_thousand_digits + "}",
         std::nullopt},
        {"ten thousand digits buffered",
         R"({"data":{"x":)" + ten_thousand_digits + R"(},"type":"Pong"})", ParseErrorKind::Syntax},
        {"ten thousand digits scaled back into range",
         R"({"type":"QueueStatus","data":{"position":)" + ten_thousand_digits + "e-9999}}",
         ParseErrorKind::WrongType},
        {"ten thousand fraction digits",
         R"({"type":"QueueStatus","data":{"position":0.)" + std::string(9999, '0') + "1}}",
         ParseErrorKind::WrongType},
        {"an exponent of ten thousand digits",
         R"({"type":"QueueStatus","data":{"position":1e)" + ten_thousand_digits + "}}",
         ParseErrorKind::Syntax},
        // Right at the edge of the double range only an exact conversion tells: it gets the
        // whole megabyte of digits.
        {"a megabyte number at the edge of the double range",
         R"({"type":"QueueStatus","data":{"position":1)" + std::string(megabyte, '0') + "e-" +
             std::to_string(megabyte - 308) + "}}",
         ParseErrorKind::WrongType},
        {"a negative exponent of ten thousand digits",
         R"({"type":"QueueStatus","data":{"position":1e-)" + ten_thousand_digits + "}}",
         ParseErrorKind::WrongType},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto measured = parse_measured(row.text);
        // For a refusal only the kind is compared; the printed error shows what was actually
        // returned.
        if (row.refusal) {
            ASSERT_FALSE(measured.result.has_value());
            EXPECT_EQ(measured.result.error().kind, *row.refusal)
                << ::testing::PrintToString(measured.result.error());
        } else {
            EXPECT_TRUE(measured.result.has_value())
                << ::testing::PrintToString(measured.result.error());
        }
        // Buffered nodes take 16 bytes for values of 2 bytes or more; decoded strings are never
        // longer than their text.
        EXPECT_LE(measured.peak_extra_bytes, 12 * row.text.size() + 4096)
            << "text of " << row.text.size() << " bytes";
    }
}

} // namespace
} // namespace shared::protocol
