

/*
 * Carries file names, which are plain bytes on Linux, through QString even when they are not valid
 * UTF-8. Decoding turns each byte that fits no valid sequence into a lone low surrogate, U+DC00
 * plus the byte, and encoding turns it back, so 0xE9 becomes U+DCE9 and then 0xE9 again. The file
 * system helpers below encode each path they are given and decode the names they return, so
 * callers deal in the escaped form; ReadableFileName makes text for display from it.
 */
#include "platform/filename.h"
#include <QStringList>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Length of the valid UTF-8 sequence at `p` (at most `n` bytes), 0 when it is not one.
int Utf8Sequence(const unsigned char* p, qsizetype n) {
    const unsigned char c = p[0];
    int length;
    char32_t min;
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        min = 0x10000;
    } else {
        // Continuation bytes, the overlong leads C0 and C1, and F5 and above cannot start a
        // sequence.
        return 0;
    }
    if (n < length) return 0;
    // The shift leaves the payload bits of the lead byte: for E2 82 AC the mask is 0x0F, and cp
    // goes 0x2, 0x82, 0x20AC.
    char32_t cp = c & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Rejects overlong forms and encoded surrogates. Were ED B2 80 accepted as U+DC80, it could
    // not be told from the escape of the single byte 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

// ASCII bytes are valid by themselves, so escapes start at 0x80 and end at 0xFF.
bool IsEscapedByte(char16_t u) {
    return u >= 0xDC80 && u <= 0xDCFF;
}

QString HexEscape(int value) {
    return QStringLiteral("\\x") + QString::number(value, 16).toUpper().rightJustified(2, u'0');
}

} // namespace

QString DecodeFileName(QByteArrayView bytes) {
    // Most names are UTF-8 throughout: decoded in one go.
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    qsizetype valid = 0;
    while (valid < bytes.size()) {
        const int length = Utf8Sequence(data + valid, bytes.size() - valid);
        if (length == 0) break;
        valid += length;
    }
    if (valid == bytes.size()) return QString::fromUtf8(bytes);
    QString name;
    name.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0; i < bytes.size();) {
        const int length = Utf8Sequence(p + i, bytes.size() - i);
        if (length == 0) {
            name += QChar(char16_t(0xDC00 + p[i]));
            // Moves on by one byte, so a valid sequence right after a bad byte is still decoded.
            ++i;
        } else {
            name += QString::fromUtf8(reinterpret_cast<const char*>(p + i), length);
            i += length;
        }
    }
    return name;
}

QByteArray EncodeFileName(QStringView name) {
    bool escaped = false;
    for (const QChar c : name)
        escaped = escaped || IsEscapedByte(c.unicode());
    if (!escaped) return name.toUtf8();
    QByteArray bytes;
    bytes.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name[i].unicode();
        const bool paired =
            QChar::isLowSurrogate(u) && i > 0 && QChar::isHighSurrogate(name[i - 1].unicode());
        if (IsEscapedByte(u) && !paired) {
            bytes += char(u - 0xDC00);
            continue;
        }
        // A surrogate pair is converted as one piece, since neither half has a UTF-8 form of its
        // own. U+1F480 is D83D DC80, and its second half must not be written as the byte 0x80.
        qsizetype end = i + 1;
        if (QChar::isHighSurrogate(u) && end < name.size() && QChar::isLowSurrogate(name[end].unicode()))
            ++end;
        bytes += name.sliced(i, end - i).toUtf8();
        i = end - 1;
    }
    return bytes;
}

// Raw bytes and control characters come out as \xNN, for example \xE9. With escapeBackslash, a
// backslash in the name is doubled, so it cannot be mistaken for the start of an escape.
QString ReadableFileName(QStringView name, bool escapeBackslash) {
    QString text;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name[i].unicode();
        const bool paired =
            QChar::isLowSurrogate(u) && i > 0 && QChar::isHighSurrogate(name[i - 1].unicode());
        if (IsEscapedByte(u) && !paired) {
            text += HexEscape(u - 0xDC00);
        } else if (escapeBackslash && u == u'\\') {
            text += QStringLiteral("\\\\");
        } else if (escapeBackslash && u == u'\t') {
            text += QStringLiteral("\\t");
        } else if (escapeBackslash && u == u'\n') {
            text += QStringLiteral("\\n");
        } else if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0)) {
            text += HexEscape(u);
        } else {
            text += name[i];
        }
    }
    return text;
}

bool IsDirectory(const QString& path) {
    struct stat st;
    return ::stat(EncodeFileName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const QString& path) {
    struct stat st;
    return ::stat(EncodeFileName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// Does not follow links, so a dangling link exists here although IsDirectory and IsRegularFile are
// false for it.
bool Exists(const QString& path) {
    struct stat st;
    return ::lstat(EncodeFileName(path).constData(), &st) == 0;
}

bool IsSymLink(const QString& path) {
    struct stat st;
    return ::lstat(EncodeFileName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::optional<QString> LinkTarget(const QString& path) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(EncodeFileName(path).constData(), target, sizeof target);
    // readlink cuts a long target silently, so a completely filled buffer counts as failure.
    if (n < 0 || size_t(n) >= sizeof target) return std::nullopt;
    return DecodeFileName(QByteArrayView(target, n));
}

// Empty when the path cannot be resolved, for instance because a part of it is missing.
QString CanonicalPath(const QString& path) {
    char* resolved = ::realpath(EncodeFileName(path).constData(), nullptr);
    if (!resolved) return QString();
    const QString result = DecodeFileName(resolved);
    std::free(resolved);
    return result;
}

// The names come unsorted, and a folder that cannot be opened gives the same empty list as an
// empty one.
QStringList FolderEntries(const QString& dir) {
    QStringList entries;
    DIR* d = ::opendir(EncodeFileName(dir).constData());
    if (!d) return entries;
    while (dirent* e = ::readdir(d)) {
        const QByteArrayView name(e->d_name);
        if (name != "." && name != "..") entries << DecodeFileName(name);
    }
    ::closedir(d);
    return entries;
}
