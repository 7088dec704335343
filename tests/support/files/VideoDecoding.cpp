/*
 * Decodes a whole WebP animation or MP4 video into a frame count and a size. The WebP path uses
 * libwebp, takes the size from the canvas and also keeps the first pixel. The MP4 path uses FFmpeg
 * and takes the size from the last frame decoded. A file that cannot be opened gives an empty
 * result.
 */
#include "uVideoDecoding.h"

#include <fstream>
#include <iterator>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <webp/demux.h>
}

TDecodedVideo DecodeWebP(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  // WebPData only points at the bytes, so the vector has to outlive the decoder.
  WebPData data{bytes.data(), bytes.size()};
  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);
  options.color_mode = MODE_RGBA;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (decoder == nullptr) return {};
  WebPAnimInfo info;
  WebPAnimDecoderGetInfo(decoder, &info);
  TDecodedVideo decoded{0, static_cast<int>(info.canvas_width), static_cast<int>(info.canvas_height)};
  while (WebPAnimDecoderHasMoreFrames(decoder)) {
    std::uint8_t* pixels = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder, &pixels, &timestamp)) break;
    // Packs the top left pixel as RGBA with red in the highest byte. The cast keeps a red of 128
    // or more from overflowing a signed int.
    if (decoded.FrameCount++ == 0)
      decoded.FirstPixel = static_cast<std::uint32_t>(pixels[0]) << 24 | pixels[1] << 16 |
                           pixels[2] << 8 | pixels[3];
  }
  WebPAnimDecoderDelete(decoder);
  return decoded;
}

// Decodes every frame, so that the count is what a player shows.
TDecodedVideo DecodeMp4(const std::string& path) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return {};
  avformat_find_stream_info(format, nullptr);
  const AVCodec* codec = nullptr;
  const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  TDecodedVideo decoded;
  if (stream >= 0 && codec != nullptr) {
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
    avcodec_open2(context, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto drain = [&] {
      while (avcodec_receive_frame(context, frame) == 0) {
        ++decoded.FrameCount;
        decoded.Width = frame->width;
        decoded.Height = frame->height;
      }
    };
    while (av_read_frame(format, packet) >= 0) {
      // EAGAIN means the decoder takes no more input until its frames are fetched, so the same
      // packet is sent again after draining.
      if (packet->stream_index == stream)
        while (avcodec_send_packet(context, packet) == AVERROR(EAGAIN)) drain();
      av_packet_unref(packet);
      drain();
    }
    // A null packet marks the end of the stream and releases the frames the decoder still holds
    // back, which would otherwise be missing from the count.
    avcodec_send_packet(context, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
  }
  avformat_close_input(&format);
  return decoded;
}

