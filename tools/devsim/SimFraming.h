#pragma once
// The device's side of the TCP request framing (55 AA ...), read from a stream.

#include <QByteArray>
#include <QList>

namespace SimFraming {

// No request of the protocol comes near this; a larger length field is noise.
constexpr qsizetype MaxRequestLength = 256;

// Takes every complete, well-formed request frame from the front of `buffer`
// and returns their payloads in order. Bytes that cannot start a frame, and
// frames with a bad checksum or an impossible length, are skipped one byte at
// a time so that the stream resynchronises on the next header. An incomplete
// frame at the end stays in `buffer` for the next segment.
QList<QByteArray> takeRequestFrames(QByteArray &buffer);

// `count` filler bytes that hold no reply header.
constexpr int MaxJunk = 1024; // the most a reply is given
QByteArray junk(int count);

QString hex(QByteArrayView bytes);

} // namespace SimFraming
