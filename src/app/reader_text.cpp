#include "app/reader_text.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <cstdint>
#include <span>

#include "profile/json_text.h"

namespace tarsel {
namespace {

constexpr char kGb18030[] = "GB18030";

std::span<const std::uint8_t> AsBytes(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

// Length of the character at the start of text: a surrogate pair is one.
qsizetype CharacterLength(QStringView text) {
    return text.size() > 1 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate() ? 2 : 1;
}

}  // namespace

QString EncodingName(ReaderTextEncoding encoding) {
    switch (encoding) {
        case ReaderTextEncoding::SystemCodePage:
            return QStringLiteral("UTF-8");
        case ReaderTextEncoding::Gb18030:
            return QString::fromLatin1(kGb18030);
        case ReaderTextEncoding::Bytes:
            break;
    }
    return QString();
}

bool CanUseGb18030() {
    return QStringDecoder(kGb18030).isValid() && QStringEncoder(kGb18030).isValid();
}

QString EscapedBytes(const QByteArray& bytes) {
    QString escaped;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\') {
            escaped += QStringLiteral("\\\\");
        } else if (byte >= 0x20 && byte <= 0x7E) {
            escaped += QChar::fromLatin1(c);
        } else {
            escaped += QString::asprintf("\\x%02X", static_cast<unsigned>(byte));
        }
    }
    return escaped;
}

ShownReaderText DecodeReaderText(const QByteArray& bytes) {
    if (IsUtf8(AsBytes(bytes))) {
        // A byte order mark at the start is a character of the text like any other (fromUtf8
        // would drop it, and an edit would then lose its three bytes).
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                        QStringConverter::Flag::ConvertInitialBom);
        return {ReaderTextEncoding::SystemCodePage, utf8.decode(bytes)};
    }
    QStringDecoder decoder(kGb18030, QStringDecoder::Flag::Stateless);
    if (decoder.isValid()) {
        QString text = decoder.decode(bytes);
        // Taken as GB18030 only when nothing was replaced and the text gives the same bytes
        // back, so an edit changes only what the operator changed.
        if (!decoder.hasError() && EncodeReaderText(text, ReaderTextEncoding::Gb18030) == bytes) {
            return {ReaderTextEncoding::Gb18030, std::move(text)};
        }
    }
    return {ReaderTextEncoding::Bytes, EscapedBytes(bytes)};
}

QByteArray EncodeReaderText(QStringView text, ReaderTextEncoding encoding) {
    switch (encoding) {
        case ReaderTextEncoding::SystemCodePage:
            return text.toUtf8();
        case ReaderTextEncoding::Gb18030: {
            QStringEncoder encoder(kGb18030, QStringEncoder::Flag::Stateless);
            if (!encoder.isValid()) return QByteArray();
            QByteArray encoded = encoder.encode(text);
            return encoder.hasError() ? QByteArray() : encoded;
        }
        case ReaderTextEncoding::Bytes:
            break;
    }
    return QByteArray();
}

qsizetype FittingLength(QStringView text, ReaderTextEncoding encoding, qsizetype maxBytes) {
    qsizetype kept = 0;
    qsizetype used = 0;
    while (kept < text.size()) {
        const QStringView character = text.mid(kept, CharacterLength(text.mid(kept)));
        const qsizetype size = EncodeReaderText(character, encoding).size();
        if (size == 0 || used + size > maxBytes) break;
        used += size;
        kept += character.size();
    }
    return kept;
}

QByteArray EncodeReaderTextWithin(QStringView text, ReaderTextEncoding encoding,
                                  qsizetype maxBytes) {
    return EncodeReaderText(text.left(FittingLength(text, encoding, maxBytes)), encoding);
}

QString WithoutLoneSurrogates(QStringView text) {
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); i += CharacterLength(text.mid(i))) {
        const QStringView character = text.mid(i, CharacterLength(text.mid(i)));
        if (character.size() == 2 || !character.at(0).isSurrogate()) kept += character;
    }
    return kept;
}

}  // namespace tarsel
