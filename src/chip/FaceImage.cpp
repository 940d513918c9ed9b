// SPDX-License-Identifier: Apache-2.0
#include "FaceImage.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <openjpeg.h>

namespace vesikon::chip {
namespace {

struct MemoryStream {
    QByteArrayView data;
    qsizetype pos = 0;
};

OPJ_SIZE_T readMemory(void* buffer, OPJ_SIZE_T n, void* user)
{
    auto* s = static_cast<MemoryStream*>(user);
    const qsizetype left = s->data.size() - s->pos;
    if (left <= 0)
        return OPJ_SIZE_T(-1);
    const qsizetype take = std::min<qsizetype>(left, qsizetype(n));
    std::memcpy(buffer, s->data.data() + s->pos, size_t(take));
    s->pos += take;
    return OPJ_SIZE_T(take);
}

OPJ_OFF_T skipMemory(OPJ_OFF_T n, void* user)
{
    auto* s = static_cast<MemoryStream*>(user);
    const qsizetype to = std::clamp<qsizetype>(s->pos + qsizetype(n), 0, s->data.size());
    const OPJ_OFF_T moved = OPJ_OFF_T(to - s->pos);
    s->pos = to;
    return moved;
}

OPJ_BOOL seekMemory(OPJ_OFF_T n, void* user)
{
    auto* s = static_cast<MemoryStream*>(user);
    if (n < 0 || n > s->data.size())
        return OPJ_FALSE;
    s->pos = qsizetype(n);
    return OPJ_TRUE;
}

void quiet(const char*, void*) {}

struct CodecFree {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamFree {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageFree {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};

quint8 toByte(OPJ_INT32 v, OPJ_UINT32 precision, bool isSigned)
{
    if (isSigned)
        v += 1 << (precision - 1);
    if (precision > 8)
        v >>= (precision - 8);
    else if (precision < 8)
        v <<= (8 - precision);
    return quint8(std::clamp(v, 0, 255));
}

} // namespace

std::optional<DecodedFace> decodeJpeg2000(QByteArrayView bytes)
{
    static const QByteArray jp2 = QByteArray::fromHex("0000000c6a5020200d0a870a");
    const OPJ_CODEC_FORMAT format = bytes.startsWith(jp2) ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K;
    MemoryStream source{bytes, 0};
    std::unique_ptr<opj_stream_t, StreamFree> stream(opj_stream_default_create(OPJ_TRUE));
    std::unique_ptr<opj_codec_t, CodecFree> codec(opj_create_decompress(format));
    if (!stream || !codec)
        return std::nullopt;
    opj_stream_set_user_data(stream.get(), &source, nullptr);
    opj_stream_set_user_data_length(stream.get(), OPJ_UINT64(bytes.size()));
    opj_stream_set_read_function(stream.get(), readMemory);
    opj_stream_set_skip_function(stream.get(), skipMemory);
    opj_stream_set_seek_function(stream.get(), seekMemory);
    opj_set_info_handler(codec.get(), quiet, nullptr);
    opj_set_warning_handler(codec.get(), quiet, nullptr);
    opj_set_error_handler(codec.get(), quiet, nullptr);

    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters))
        return std::nullopt;
    opj_image_t* raw = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &raw))
        return std::nullopt;
    std::unique_ptr<opj_image_t, ImageFree> image(raw);
    if (!image || image->numcomps == 0)
        return std::nullopt;
    const opj_image_comp_t& c0 = image->comps[0];
    if (c0.w == 0 || c0.h == 0 || c0.w > 8192 || c0.h > 8192)
        return std::nullopt;
    if (!opj_decode(codec.get(), stream.get(), image.get()) ||
        !opj_end_decompress(codec.get(), stream.get()))
        return std::nullopt;

    DecodedFace face;
    face.width = int(c0.w);
    face.height = int(c0.h);
    face.channels = image->numcomps >= 3 ? 3 : 1;
    // Colour needs three components of the same size as the first.
    for (int k = 0; k < face.channels; ++k) {
        const opj_image_comp_t& c = image->comps[k];
        if (!c.data || c.w != c0.w || c.h != c0.h || c.prec == 0 || c.prec > 16)
            return std::nullopt;
    }
    face.pixels.resize(qsizetype(face.width) * face.height * face.channels);
    auto* out = reinterpret_cast<quint8*>(face.pixels.data());
    const qsizetype count = qsizetype(face.width) * face.height;
    for (qsizetype i = 0; i < count; ++i)
        for (int k = 0; k < face.channels; ++k) {
            const opj_image_comp_t& c = image->comps[k];
            out[i * face.channels + k] = toByte(c.data[i], c.prec, c.sgnd != 0);
        }
    return face;
}

} // namespace vesikon::chip
