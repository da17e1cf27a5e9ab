#pragma once

#include <QByteArray>
#include <QString>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

// One libjpeg decompressor reading from bytes in memory, with an error
// manager of its own: libjpeg's default error exit ends the whole process,
// ours jumps back to the setjmp of the calling function, and warnings are
// dropped. Make the object before the setjmp; its destructor destroys the
// decompressor on every path.
//
//     JpegDecompressor jpeg;
//     if (setjmp(jpeg.Jump())) { ... jpeg.MessageCode() ... }
//     jpeg.Open(data);
//     jpeg_read_header(jpeg.Info(), TRUE);
class JpegDecompressor {
public:
    JpegDecompressor();
    ~JpegDecompressor();
    JpegDecompressor(const JpegDecompressor&) = delete;
    JpegDecompressor& operator=(const JpegDecompressor&) = delete;

    std::jmp_buf& Jump() { return errors.jump; }
    void Open(const QByteArray& data);
    jpeg_decompress_struct* Info() { return &info; }
    int MessageCode() const { return errors.manager.msg_code; }

    // "JPEG error #%d", as the operator reads it.
    static QString ErrorText(int messageCode);

    // libjpeg never gets more working memory than this for one photo.
    static constexpr long kMaxWorkingMemory = 1L << 30;

private:
    struct Errors {
        jpeg_error_mgr manager;
        std::jmp_buf jump;
    };

    static void ErrorExit(j_common_ptr info);
    static void EmitMessage(j_common_ptr, int) {}
    static void OutputMessage(j_common_ptr) {}

    Errors errors{};
    jpeg_decompress_struct info{};
};
