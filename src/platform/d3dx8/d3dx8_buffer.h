#pragma once
// The reference-counted byte buffer the assembler returns its code in.

#include "platform/os/win_types.h"

class ID3DXBuffer {
 public:
  virtual void* GetBufferPointer() = 0;
  virtual DWORD GetBufferSize() = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~ID3DXBuffer() = default;
};

// A zero-filled buffer of the given size with one reference, or E_OUTOFMEMORY.
HRESULT D3DXCreateBuffer(DWORD size, ID3DXBuffer** buffer);
