// The JPEG decoder on Windows: the Windows Imaging Component, which every Windows since
// XP SP3 ships, so the program carries no JPEG library of its own. The faults it can
// tell apart give the same messages as the Linux decoder.
#include <wincodec.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "frames/com_ptr.h"
#include "frames/picture_record.h"

namespace sf {
namespace {

using win32::ComPtr;

std::string Hresult(HRESULT hr) {
  char text[32];
  std::snprintf(text, sizeof text, "WIC error 0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

// One factory for the program's life, made on first use. COM stays initialised on
// this thread (the only one) until the process ends.
IWICImagingFactory& Factory(std::string_view frame) {
  static ComPtr<IWICImagingFactory> factory = [&] {
    ComPtr<IWICImagingFactory> made;
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(init) && init != RPC_E_CHANGED_MODE)
      FailFrame(frame, "cannot start COM for the JPEG decoder: " + Hresult(init));
    const HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_PPV_ARGS(made.put()));
    if (FAILED(hr)) FailJpeg(frame, JpegFault::kNoDecoder, Hresult(hr));
    return made;
  }();
  return *factory.get();
}

}  // namespace

DecodedFrame DecodeFrameJpeg(std::span<const std::uint8_t> jpeg, std::string_view frame) {
  if (jpeg.empty()) FailJpeg(frame, JpegFault::kEmpty);
  // WIC reports most faults alike, so the markers tell a stream that is no JPEG at all
  // from one that is damaged; and it may fill a stream that stops early with grey
  // instead of failing: a cut stream is caught by its end.
  if (!StartsWithStartOfImage(jpeg)) FailJpeg(frame, JpegFault::kNoHeader);
  const bool whole = EndsWithEndOfImage(jpeg);
  IWICImagingFactory& factory = Factory(frame);

  // The stream reads the record where it lies: no copy.
  ComPtr<IWICStream> stream;
  HRESULT hr = factory.CreateStream(stream.put());
  if (SUCCEEDED(hr)) {
    hr = stream->InitializeFromMemory(const_cast<BYTE*>(jpeg.data()),
                                      static_cast<DWORD>(jpeg.size()));
  }
  if (FAILED(hr)) FailFrame(frame, "cannot read the image bytes: " + Hresult(hr));

  ComPtr<IWICBitmapDecoder> decoder;
  GUID container{};
  hr = factory.CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                       decoder.put());
  if (SUCCEEDED(hr)) hr = decoder->GetContainerFormat(&container);
  if (FAILED(hr) && !whole) FailJpeg(frame, JpegFault::kCutShort);
  if (FAILED(hr)) FailJpeg(frame, JpegFault::kUnreadable, Hresult(hr));
  if (container != GUID_ContainerFormatJpeg)
    FailJpeg(frame, JpegFault::kUnreadable, "another image format");

  ComPtr<IWICBitmapFrameDecode> source;
  UINT width = 0;
  UINT height = 0;
  hr = decoder->GetFrame(0, source.put());
  if (SUCCEEDED(hr)) hr = source->GetSize(&width, &height);
  if (FAILED(hr)) FailJpeg(frame, JpegFault::kUnreadable, Hresult(hr));
  if (width != kFrameWidth || height != kFrameHeight) FailJpegSize(frame, width, height);
  if (!whole) FailJpeg(frame, JpegFault::kCutShort);

  // 32 bits per pixel, blue first: the layout of a Win32 DIB and of DecodedFrame.
  ComPtr<IWICFormatConverter> converter;
  hr = factory.CreateFormatConverter(converter.put());
  if (SUCCEEDED(hr)) {
    hr = converter->Initialize(source.get(), GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone,
                               nullptr, 0.0, WICBitmapPaletteTypeCustom);
  }
  DecodedFrame decoded;
  decoded.pixels.resize(static_cast<std::size_t>(kFrameWidth) * kFrameHeight);
  if (SUCCEEDED(hr)) {
    hr = converter->CopyPixels(nullptr, kFrameWidth * 4,
                               static_cast<UINT>(decoded.pixels.size() * 4),
                               reinterpret_cast<BYTE*>(decoded.pixels.data()));
  }
  if (FAILED(hr)) FailJpeg(frame, JpegFault::kDamaged, Hresult(hr));
  // The fourth byte of 32bppBGR is unspecified; the contract promises 0x00RRGGBB.
  std::uint32_t* pixel = decoded.pixels.data();
  for (int i = 0; i < kFrameWidth * kFrameHeight; ++i)
    pixel[i] &= 0x00FFFFFFu;
  return decoded;
}

}  // namespace sf
