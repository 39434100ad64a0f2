// One comment of the main header (COM, A.9.2).
#pragma once

#include <optional>
#include <string>

#include "j2k/codestream/io/byte_sink.h"
#include "j2k/codestream/io/byte_source.h"

namespace j2k {

// The values of Rcom.
enum class CommentType { Bytes = 0, LatinText = 1 };

class CommentSegment {
public:
    // Nothing for a body without a comment, or with one of an unknown type.
    static std::optional<CommentSegment> Read(ByteSpan body);

    // Text is stored without a terminating zero. Empty contents change nothing.
    void Set(ByteSpan contents, CommentType type);
    void Write(ByteSink& sink);

    CommentType GetType() const { return type_; }
    const std::string& GetText() const { return text_; }

    // Where Write last put the text in its sink.
    std::int64_t GetPosition() const { return position_; }

private:
    std::string text_;
    CommentType type_ = CommentType::LatinText;
    std::int64_t position_ = 0;
};

}  // namespace j2k
