/*
 * Implements the code buffer as a byte vector inside an object that counts its references and
 * deletes itself when the last one is released.
 */
#include "platform/d3dx8/d3dx8_buffer.h"

#include <new>
#include <vector>

namespace {

class ByteBuffer final : public ID3DXBuffer {
 public:
  explicit ByteBuffer(std::vector<unsigned char>&& bytes) : bytes_(std::move(bytes)) {}
  // An empty buffer reports null, so callers must check the size before reading.
  void* GetBufferPointer() override { return bytes_.empty() ? nullptr : bytes_.data(); }
  DWORD GetBufferSize() override { return static_cast<DWORD>(bytes_.size()); }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    // The count is kept in a local because the member is gone after the delete.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 private:
  std::vector<unsigned char> bytes_;
  // The creator's reference, which the caller of D3DXCreateBuffer must release.
  ULONG references_ = 1;
};

}  // namespace

HRESULT D3DXCreateBuffer(DWORD size, ID3DXBuffer** buffer) {
  if (buffer == nullptr) return E_INVALIDARG;
  *buffer = nullptr;
  std::vector<unsigned char> bytes;
  // Covers both the bytes and the object; if either allocation fails, the output stays null.
  try {
    bytes.assign(size, 0);
    *buffer = new ByteBuffer(std::move(bytes));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
