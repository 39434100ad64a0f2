/*
 * Reads a COM body into a type and text, and writes them back as a segment. Read goes through Set,
 * so parsed and supplied text are stored alike.
 */
#include "j2k/codestream/markers/comment_segment.h"

#include "j2k/codestream/markers/marker_segment.h"

namespace j2k {
namespace {

constexpr int kRcomBytes = 2;

}  // namespace

std::optional<CommentSegment> CommentSegment::Read(ByteSpan body) {
    ByteSource source(body);
    const auto type = static_cast<CommentType>(source.ReadField(kRcomBytes));
    // Also refuses a body of two bytes or fewer, where the type is cut short or nothing follows
    // it.
    if (source.AtEnd() || type > CommentType::LatinText) return std::nullopt;
    CommentSegment comment;
    comment.Set(source.Rest(), type);
    return comment;
}

void CommentSegment::Set(ByteSpan contents, CommentType type) {
    if (contents.empty()) return;
    type_ = type;
    text_.assign(contents.begin(), contents.end());
    if (type == CommentType::LatinText && text_.back() == '\0') text_.pop_back();
}

void CommentSegment::Write(ByteSink& sink) {
    BeginSegment(sink, kCOM, kRcomBytes + std::ssize(text_));
    sink.PutWord(static_cast<std::uint32_t>(type_));
    // A measuring pass sets this too, so the Write whose position counts must come last.
    position_ = sink.GetCount();
    for (const char character : text_) sink.PutByte(static_cast<std::uint8_t>(character));
}

}  // namespace j2k
