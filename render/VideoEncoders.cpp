// The two encoders: animated WebP through libwebp's WebPAnimEncoder, and
// H.264 in MP4 through libavcodec and libavformat, writing to the safe-file
// writer's descriptor.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "uAnimationExport.h"
#include "uNEATStrFunctions.h"
#include "uPictureGenesChunks.h"
#include "uSafeFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
#include <webp/encode.h>
#include <webp/mux.h>
}

namespace {

// Lossy, as a video would be; near the quality of the program's JPEG files.
constexpr float WebPQuality = 85;
constexpr int WebPMethod = 2;

void WriteOrThrow(int descriptor, std::string_view bytes) {
  if (const int error = WriteAllBytes(descriptor, bytes); error != 0)
    throw ESafeFileError(std::strerror(error), error);
}

// The genes as the chunk VGEN; too large to carry is a failure before any
// frame is drawn.
std::string WebPGenesChunk(const std::string& genes) {
  if (genes.empty()) return {};
  try {
    return WebPGenesChunkData(genes);
  } catch (const EPictureGenesError& error) {
    throw EAnimationError(error.what());
  }
}

// The assembled file with the genes' chunk added through libwebp's mux,
// which keeps every other chunk as it was.
void AddGenesChunk(WebPData& file, const std::string& chunk) {
  WebPMux* mux = WebPMuxCreate(&file, 1);
  if (mux == nullptr) throw EAnimationError("libwebp could not reopen the animation");
  struct TDelete {
    WebPMux* Mux;
    ~TDelete() { WebPMuxDelete(Mux); }
  } remove{mux};
  const WebPData data{reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size()};
  WebPData assembled;
  WebPDataInit(&assembled);
  if (WebPMuxSetChunk(mux, WebPGenesFourcc, &data, 0) != WEBP_MUX_OK ||
      WebPMuxAssemble(mux, &assembled) != WEBP_MUX_OK) {
    WebPDataClear(&assembled);
    throw EAnimationError("libwebp could not add the genes to the animation");
  }
  WebPDataClear(&file);
  file = assembled;
}

class TWebPEncoder : public TVideoEncoder {
 public:
  TWebPEncoder(int descriptor, int width, int height, int framesPerSecond, const std::string& genes)
      : FDescriptor(descriptor),
        FWidth(width),
        FHeight(height),
        FFramesPerSecond(framesPerSecond),
        FGenesChunk(WebPGenesChunk(genes)) {
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options))
      throw EAnimationError("This libwebp does not match the one the program was built with");
    options.anim_params.loop_count = 0;
    // Every frame is whole; searching for sub-rectangles costs more than it
    // saves on images where every pixel moves.
    options.allow_mixed = 0;
    FEncoder = WebPAnimEncoderNew(width, height, &options);
    if (FEncoder == nullptr) throw EAnimationError("libwebp could not start an animation");
    if (!WebPConfigInit(&FConfig) || !WebPPictureInit(&FPicture))
      throw EAnimationError("This libwebp does not match the one the program was built with");
    FConfig.quality = WebPQuality;
    FConfig.method = WebPMethod;
    FConfig.thread_level = 1;
    FPicture.width = width;
    FPicture.height = height;
    FPicture.use_argb = 1;
  }

  ~TWebPEncoder() override {
    WebPPictureFree(&FPicture);
    WebPAnimEncoderDelete(FEncoder);
  }

  void AddFrame(const TPixelBuffer& frame) override {
    // The pixel buffer's layout is libwebp's ARGB; the picture only points to it.
    FPicture.argb = const_cast<std::uint32_t*>(frame.Bits());
    FPicture.argb_stride = frame.Width();
    const bool added = WebPAnimEncoderAdd(FEncoder, &FPicture, Timestamp(FFrameCount), &FConfig);
    FPicture.argb = nullptr;
    if (!added)
      throw EAnimationError(std::string("libwebp could not add a frame: ") +
                            WebPAnimEncoderGetError(FEncoder));
    ++FFrameCount;
  }

  void Finish() override {
    if (!WebPAnimEncoderAdd(FEncoder, nullptr, Timestamp(FFrameCount), nullptr))
      throw EAnimationError(std::string("libwebp could not end the animation: ") +
                            WebPAnimEncoderGetError(FEncoder));
    WebPData data;
    WebPDataInit(&data);
    if (!WebPAnimEncoderAssemble(FEncoder, &data))
      throw EAnimationError(std::string("libwebp could not assemble the animation: ") +
                            WebPAnimEncoderGetError(FEncoder));
    struct TFree {
      WebPData& Data;
      ~TFree() { WebPDataClear(&Data); }
    } free{data};
    if (!FGenesChunk.empty()) AddGenesChunk(data, FGenesChunk);
    WriteOrThrow(FDescriptor,
                 std::string_view(reinterpret_cast<const char*>(data.bytes), data.size));
  }

 private:
  int FDescriptor;
  int FWidth;
  int FHeight;
  int FFramesPerSecond;
  std::string FGenesChunk;
  int FFrameCount = 0;
  WebPAnimEncoder* FEncoder = nullptr;
  WebPConfig FConfig{};
  WebPPicture FPicture{};

  int Timestamp(int frame) const {
    return static_cast<int>(static_cast<long long>(frame) * 1000 / FFramesPerSecond);
  }
};

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

void CheckAv(int code, const char* what) {
  if (code < 0) throw EAnimationError(std::string(what) + ": " + AvError(code));
}

const AVCodec* H264Encoder() {
  if (const AVCodec* codec = avcodec_find_encoder_by_name("libx264")) return codec;
  return avcodec_find_encoder(AV_CODEC_ID_H264);
}

int WritePacket(void* opaque, std::uint8_t* buffer, int size) {
  const int descriptor = *static_cast<int*>(opaque);
  const int error = WriteAllBytes(
      descriptor,
      std::string_view(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(size)));
  return error == 0 ? size : AVERROR(error);
}

std::int64_t SeekDescriptor(void* opaque, std::int64_t offset, int whence) {
  const int descriptor = *static_cast<int*>(opaque);
  if (whence == AVSEEK_SIZE) return -1;
  const off_t position = lseek(descriptor, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
  return position < 0 ? AVERROR(errno) : position;
}

class TMp4Encoder : public TVideoEncoder {
 public:
  TMp4Encoder(int descriptor, int width, int height, int framesPerSecond, const std::string& genes)
      : FDescriptor(descriptor), FWidth(width), FHeight(height) {
    // The encoder's statistics would fill a terminal; failures come back as
    // error codes anyway.
    av_log_set_level(AV_LOG_ERROR);
    const AVCodec* codec = H264Encoder();
    if (codec == nullptr) throw EAnimationError("This FFmpeg build has no H.264 encoder");
    const bool seekable = lseek(descriptor, 0, SEEK_CUR) >= 0;

    CheckAv(avformat_alloc_output_context2(&FFormat, nullptr, "mp4", nullptr),
            "FFmpeg could not start an MP4 file");
    constexpr int BufferSize = 1 << 16;
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(BufferSize));
    FIo = avio_alloc_context(buffer, BufferSize, 1, &FDescriptor, nullptr, WritePacket,
                             seekable ? SeekDescriptor : nullptr);
    if (FIo == nullptr) {
      av_free(buffer);
      throw EAnimationError("FFmpeg could not set up its output");
    }
    FIo->seekable = seekable ? AVIO_SEEKABLE_NORMAL : 0;
    FFormat->pb = FIo;
    FFormat->flags |= AVFMT_FLAG_CUSTOM_IO;

    FStream = avformat_new_stream(FFormat, nullptr);
    FCodec = avcodec_alloc_context3(codec);
    if (FStream == nullptr || FCodec == nullptr)
      throw EAnimationError("FFmpeg could not set up the video stream");
    FCodec->width = width;
    FCodec->height = height;
    FCodec->pix_fmt = AV_PIX_FMT_YUV420P;
    FCodec->time_base = AVRational{1, framesPerSecond};
    FCodec->framerate = AVRational{framesPerSecond, 1};
    FCodec->gop_size = framesPerSecond * 2;
    if (FFormat->oformat->flags & AVFMT_GLOBALHEADER) FCodec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    // A fast preset keeps few frames in flight, so the encoder stays well
    // behind the renderer in time and memory; crf 20 looks like the source.
    av_dict_set(&options, "preset", "veryfast", 0);
    av_dict_set(&options, "crf", "20", 0);
    // Every encoder thread and every frame of lookahead holds frames of its
    // own: by default (one and a half threads per core) a 1080p clip took
    // over 700 MB, with two threads 270 MB and a lookahead of 5 frames
    // instead of 10 another 35 MB less, at the same file size. Two threads
    // still encode faster than all cores draw.
    av_dict_set(&options, "threads", "2", 0);
    av_dict_set(&options, "rc-lookahead", "5", 0);
    const int opened = avcodec_open2(FCodec, codec, &options);
    av_dict_free(&options);
    CheckAv(opened, "FFmpeg could not open the H.264 encoder");
    CheckAv(avcodec_parameters_from_context(FStream->codecpar, FCodec),
            "FFmpeg could not describe the video stream");
    FStream->time_base = FCodec->time_base;

    // The genes as the file's comment (©cmt), which players show and
    // ffprobe prints.
    if (!genes.empty()) av_dict_set(&FFormat->metadata, "comment", genes.c_str(), 0);
    AVDictionary* muxing = nullptr;
    if (!seekable) av_dict_set(&muxing, "movflags", "frag_keyframe+empty_moov", 0);
    const int written = avformat_write_header(FFormat, &muxing);
    av_dict_free(&muxing);
    CheckAv(written, "FFmpeg could not write the MP4 header");

    FFrame = av_frame_alloc();
    FPacket = av_packet_alloc();
    if (FFrame == nullptr || FPacket == nullptr) throw EAnimationError("Out of memory");
    FFrame->format = FCodec->pix_fmt;
    FFrame->width = width;
    FFrame->height = height;
    CheckAv(av_frame_get_buffer(FFrame, 0), "FFmpeg could not allocate a frame");
    FScale = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P,
                            SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (FScale == nullptr) throw EAnimationError("FFmpeg could not convert the colours");
  }

  ~TMp4Encoder() override {
    sws_freeContext(FScale);
    av_packet_free(&FPacket);
    av_frame_free(&FFrame);
    avcodec_free_context(&FCodec);
    if (FIo != nullptr) {
      av_freep(&FIo->buffer);
      avio_context_free(&FIo);
    }
    avformat_free_context(FFormat);
  }

  void AddFrame(const TPixelBuffer& frame) override {
    CheckAv(av_frame_make_writable(FFrame), "FFmpeg could not reuse its frame");
    // The pixel buffer's ARGB words are B, G, R, A bytes in memory.
    const std::uint8_t* source[1] = {reinterpret_cast<const std::uint8_t*>(frame.Bits())};
    const int stride[1] = {frame.Width() * 4};
    sws_scale(FScale, source, stride, 0, FHeight, FFrame->data, FFrame->linesize);
    FFrame->pts = FNextPts++;
    Send(FFrame);
  }

  void Finish() override {
    Send(nullptr);
    CheckAv(av_write_trailer(FFormat), "FFmpeg could not finish the MP4 file");
    avio_flush(FIo);
    if (FIo->error < 0) CheckAv(FIo->error, "Writing the video failed");
  }

 private:
  int FDescriptor;
  int FWidth;
  int FHeight;
  std::int64_t FNextPts = 0;
  AVFormatContext* FFormat = nullptr;
  AVIOContext* FIo = nullptr;
  AVStream* FStream = nullptr;
  AVCodecContext* FCodec = nullptr;
  AVFrame* FFrame = nullptr;
  AVPacket* FPacket = nullptr;
  SwsContext* FScale = nullptr;

  void Send(const AVFrame* frame) {
    CheckAv(avcodec_send_frame(FCodec, frame), "The H.264 encoder refused a frame");
    for (;;) {
      const int received = avcodec_receive_packet(FCodec, FPacket);
      if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
      CheckAv(received, "The H.264 encoder failed");
      // Without a duration the muxer's edit list ends at the last frame's
      // start, and players drop that frame.
      if (FPacket->duration == 0) FPacket->duration = 1;
      av_packet_rescale_ts(FPacket, FCodec->time_base, FStream->time_base);
      FPacket->stream_index = FStream->index;
      CheckAv(av_interleaved_write_frame(FFormat, FPacket), "Writing the video failed");
    }
  }
};

}  // namespace

std::unique_ptr<TVideoEncoder> MakeVideoEncoder(TVideoFormat format, int descriptor, int width,
                                                int height, int framesPerSecond,
                                                const std::string& genes) {
  if (format == vfWebP)
    return std::make_unique<TWebPEncoder>(descriptor, width, height, framesPerSecond, genes);
  return std::make_unique<TMp4Encoder>(descriptor, width, height, framesPerSecond, genes);
}

std::string Mp4EncoderName() {
  const AVCodec* codec = H264Encoder();
  return codec == nullptr ? "none" : codec->name;
}
