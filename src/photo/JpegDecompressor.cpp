#include "JpegDecompressor.h"

JpegDecompressor::JpegDecompressor() {
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = ErrorExit;
    errors.manager.emit_message = EmitMessage;
    errors.manager.output_message = OutputMessage;
}

JpegDecompressor::~JpegDecompressor() {
    // Safe also when Open never ran or failed half-way: libjpeg checks for
    // a memory manager before releasing anything.
    jpeg_destroy_decompress(&info);
}

void JpegDecompressor::Open(const QByteArray& data) {
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = kMaxWorkingMemory;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
}

QString JpegDecompressor::ErrorText(int messageCode) {
    return QStringLiteral("JPEG error #%1").arg(messageCode);
}

void JpegDecompressor::ErrorExit(j_common_ptr info) {
    auto* errors = reinterpret_cast<Errors*>(info->err);
    std::longjmp(errors->jump, 1);
}
