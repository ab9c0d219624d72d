#include "app/core/hand_over.h"

#include <algorithm>
#include <filesystem>

#include "util/utf16_text.h"

namespace HandOver {

std::optional<std::string> Encode(const std::vector<std::u16string>& packs,
                                  uint32_t largestPayload) {
    std::string payload;
    for (const auto& pack : packs) {
        payload += utf16ToUtf8(pack);
        payload += '\0';
        if (payload.size() > largestPayload) return std::nullopt;
    }
    std::string message(1, kTag);
    const auto size = static_cast<uint32_t>(payload.size());
    for (int shift = 24; shift >= 0; shift -= 8) message += static_cast<char>(size >> shift);
    return message + payload;
}

TReader::TReader(uint32_t largestPayload) : FLargestPayload(largestPayload) {}

size_t TReader::Wanted() const {
    if (FState != TState::rsReading) return 0;
    if (FHeader.size() < kHeaderSize) return kHeaderSize - FHeader.size();
    return FPayloadSize - FPayload.size();
}

TReader::TState TReader::Feed(std::string_view bytes) {
    if (FState != TState::rsReading) {
        if (!bytes.empty()) FState = TState::rsRefused;
        return FState;
    }
    if (FHeader.size() < kHeaderSize) {
        const size_t take = std::min(bytes.size(), kHeaderSize - FHeader.size());
        FHeader.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (FHeader.size() < kHeaderSize) return FState;
        if (FHeader[0] != kTag) {
            FState = TState::rsRefused;
            return FState;
        }
        for (size_t i = 1; i < kHeaderSize; ++i) {
            FPayloadSize = FPayloadSize << 8 | static_cast<uint8_t>(FHeader[i]);
        }
        if (FPayloadSize > FLargestPayload) {
            FState = TState::rsRefused;
            return FState;
        }
        FPayload.reserve(FPayloadSize);
    }
    if (bytes.size() > FPayloadSize - FPayload.size()) {
        FState = TState::rsRefused;
        return FState;
    }
    FPayload.append(bytes);
    if (FPayload.size() == FPayloadSize) finish();
    return FState;
}

void TReader::finish() {
    // Every path ends in its null: a payload that stops inside a path was cut or made up.
    if (!FPayload.empty() && FPayload.back() != '\0') {
        FState = TState::rsRefused;
        return;
    }
    for (size_t start = 0; start < FPayload.size();) {
        const size_t end = FPayload.find('\0', start);
        FPacks.push_back(utf8ToUtf16(std::string_view(FPayload).substr(start, end - start)));
        start = end + 1;
    }
    FState = TState::rsComplete;
}

}  // namespace HandOver

std::vector<std::u16string> PacksFromArguments(const std::vector<std::u16string>& arguments,
                                               const std::u16string& currentFolder) {
    std::vector<std::u16string> packs;
    for (const auto& argument : arguments) {
        if (argument.empty()) continue;
        std::filesystem::path path(argument);
        if (!path.is_absolute()) path = std::filesystem::path(currentFolder) / path;
        packs.push_back(path.lexically_normal().make_preferred().u16string());
    }
    return packs;
}
