#pragma once

#include <QString>
#include <QtGlobal>
#include <string_view>

// Limits on what the till takes in from servers (the back office, the update site): a reply is read only up to a
// size, JSON only up to a depth, and a text only up to a length where it goes into a log line or a message.
// Without them one hostile or broken answer could fill the memory, overflow the stack of the parser and of every
// routine that walks or writes the parsed value, or fill the disk through the log.
namespace inputlimits {

// The largest reply body read from any server. The largest catalogue page is far below it.
inline constexpr qint64 maxReplyBytes = qint64(64) * 1024 * 1024;
// The deepest nesting of arrays and objects accepted in JSON from outside; the back office's replies use a handful.
inline constexpr int maxJsonDepth = 64;
// The longest stretch of outside text written into a log line or shown in a message.
inline constexpr qsizetype maxExcerptChars = 300;

// Whether the arrays and objects of a JSON text nest no deeper than limit. Counted in one pass without parsing
// (brackets inside strings do not count), so it is safe on any input and runs before a parser sees the text; a text
// that is not JSON at all may pass and is then the parser's to refuse.
bool jsonDepthWithin(std::string_view text, int limit = maxJsonDepth);

// "... nests arrays and objects deeper than 64 levels": the reason given for a refused text.
QString tooDeepReason();
// "... is larger than 64 MiB": the reason given for a refused reply.
QString tooLargeReason(qint64 limit = maxReplyBytes);

// text itself when it has at most maxChars characters, otherwise its start and " ... (N characters in all)".
QString excerpt(const QString& text, qsizetype maxChars = maxExcerptChars);

} // namespace inputlimits
