/*
 * Reads a JPEG's frame size from bytes in memory, throwing a Failure with libjpeg's message code
 * on any error exit.
 */
#include "JpegHeader.h"

#include "JpegDecompressor.h"
#include "widgets/Failure.h"

QSize JpegHeader::ReadSize(const QByteArray& data) {
    JpegDecompressor jpeg;
    if (setjmp(jpeg.Jump()))
        throw Failure(JpegDecompressor::ErrorText(jpeg.MessageCode()));
    jpeg.Open(data);
    jpeg_read_header(jpeg.Info(), TRUE);
    return QSize(int(jpeg.Info()->image_width), int(jpeg.Info()->image_height));
}
