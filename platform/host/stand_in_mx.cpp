// Stand-in libmx: arrays, memory and the call itself, as the platform
// provides them to a MEX module.
//
// Memory is tracked the way the platform tracks it: everything a call takes
// from mxCalloc or creates is temporary, and is reclaimed when the call
// ends, unless it is an output array returned in plhs (with the data
// attached to it). Data is allocated at its exact size, so that a module
// reading past an array's data is caught by the sanitizers.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>

#include "stand_in_internal.h"

struct mxArray_tag {
  standin::ArrayClass arrayClass;
  bool complex;
  bool sparse;
  std::vector<mwSize> dimensions;
  void* realData;
  void* imagData;
  bool elementCountOverridden;
  size_t overriddenElementCount;
};

namespace standin {
namespace {

struct RaisedError {
  std::string identifier;
  std::string message;
};

struct CallState {
  std::vector<std::string> operations;
  std::vector<void*> temporaryBlocks;   // from mxCalloc, not attached
  std::vector<mxArray*> createdArrays;  // by mxCreate* during the call
};

// The platform's per-thread state: the call in progress, and the size of
// every block of memory the stand-in has handed out and not yet taken back.
thread_local CallState* currentCall = nullptr;
thread_local std::map<void*, size_t> liveBlocks;
thread_local size_t liveArrays = 0;

[[noreturn]] void misuse(const char* what) {
  fprintf(stderr, "stand-in platform: %s\n", what);
  abort();
}

std::map<void*, size_t>& blocks() { return liveBlocks; }

// Zero-filled memory, or null when there is none to give.
void* tryAllocateBlock(size_t bytes) {
  void* block = calloc(bytes == 0 ? 1 : bytes, 1);
  if (block != nullptr) blocks()[block] = bytes;
  return block;
}

void* allocateBlock(size_t bytes) {
  void* block = tryAllocateBlock(bytes);
  if (block == nullptr) misuse("out of memory");
  return block;
}

void freeBlock(void* block) {
  if (block == nullptr) return;
  if (blocks().erase(block) != 1) misuse("freeing memory it does not own");
  free(block);
}

size_t elementSize(ArrayClass arrayClass) {
  switch (arrayClass) {
    case ArrayClass::Double: case ArrayClass::Int64: case ArrayClass::UInt64:
      return 8;
    case ArrayClass::Single: case ArrayClass::Int32: case ArrayClass::UInt32:
      return 4;
    case ArrayClass::Int16: case ArrayClass::UInt16: case ArrayClass::Char:
      return 2;
    case ArrayClass::Int8: case ArrayClass::UInt8: case ArrayClass::Logical:
      return 1;
    case ArrayClass::Cell: case ArrayClass::Struct:
      return sizeof(void*);
  }
  return 8;
}

size_t elementCountOf(const std::vector<mwSize>& dimensions) {
  size_t count = 1;
  for (mwSize extent : dimensions) count *= extent;
  return count;
}

CallState& call(const char* operation) {
  if (currentCall == nullptr) misuse("MEX operation outside a call");
  currentCall->operations.push_back(operation);
  return *currentCall;
}

template <typename Item>
void removeFrom(std::vector<Item*>& list, Item* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

mxArray* createArray(ArrayClass arrayClass,
                     const std::vector<mwSize>& dimensions, bool complex,
                     bool sparse, size_t nonzeroCount) {
  mxArray* array = new mxArray_tag{arrayClass, complex, sparse, dimensions,
                                   nullptr, nullptr, false, 0};
  ++liveArrays;
  const size_t stored = sparse ? nonzeroCount : elementCountOf(dimensions);
  if (stored > 0) {
    array->realData = allocateBlock(stored * elementSize(arrayClass));
    if (complex)
      array->imagData = allocateBlock(stored * elementSize(arrayClass));
  }
  return array;
}

mxArray* createDoubleArray(const std::vector<mwSize>& dimensions,
                           const std::vector<double>& values) {
  if (values.size() != elementCountOf(dimensions))
    misuse("createDoubleArray: values do not fill the dimensions");
  mxArray* array = createArray(ArrayClass::Double, dimensions);
  if (!values.empty())
    memcpy(array->realData, values.data(), values.size() * sizeof(double));
  return array;
}

void destroyArray(mxArray* array) {
  if (array == nullptr) return;
  freeBlock(array->realData);
  freeBlock(array->imagData);
  delete array;
  --liveArrays;
}

void overrideElementCount(mxArray* array, size_t count) {
  array->elementCountOverridden = true;
  array->overriddenElementCount = count;
}

std::vector<mwSize> dimensionsOf(const mxArray* array) {
  return array->dimensions;
}
double* realDataOf(mxArray* array) {
  return static_cast<double*>(array->realData);
}
double* imagDataOf(mxArray* array) {
  return static_cast<double*>(array->imagData);
}
bool isRealDouble(const mxArray* array) {
  return array->arrayClass == ArrayClass::Double && !array->complex &&
         !array->sparse;
}

size_t liveAllocationCount() { return blocks().size() + liveArrays; }

void recordOperation(const char* name) { call(name); }

void raiseError(const char* identifier, const char* message) {
  throw RaisedError{identifier, message};
}

CallOutcome callGateway(Gateway gateway, int nlhs,
                        const std::vector<const mxArray*>& inputs) {
  if (currentCall != nullptr) misuse("nested call");
  CallState state;
  CallOutcome outcome;
  // As on the platform, plhs has room for one output even when none is
  // requested, and every slot starts empty.
  const int slots = nlhs > 1 ? nlhs : 1;
  std::vector<mxArray*> plhs(slots, nullptr);
  std::vector<const mxArray*> prhs(inputs);
  currentCall = &state;
  try {
    gateway(nlhs, plhs.data(), static_cast<int>(prhs.size()), prhs.data());
  } catch (const RaisedError& error) {
    outcome.raised = true;
    outcome.identifier = error.identifier;
    outcome.message = error.message;
  }
  currentCall = nullptr;
  outcome.operations = state.operations;

  auto created = [&](mxArray* array) {
    return std::find(state.createdArrays.begin(), state.createdArrays.end(),
                     array) != state.createdArrays.end();
  };
  if (outcome.raised) {
    mxArray* output = plhs[0];
    if (output != nullptr && created(output)) {
      outcome.outputPresentAtError = true;
      outcome.outputDimensionsAtError = output->dimensions;
      if (output->realData != nullptr) {
        const size_t bytes = blocks()[output->realData];
        const double* data = static_cast<const double*>(output->realData);
        outcome.outputDataAtError.assign(data, data + bytes / sizeof(double));
      }
    }
  } else {
    for (mxArray* output : plhs) {
      if (output != nullptr && created(output)) {
        outcome.outputs.push_back(output);
        removeFrom(state.createdArrays, output);
      }
    }
  }
  for (mxArray* array : state.createdArrays) destroyArray(array);
  for (void* block : state.temporaryBlocks) freeBlock(block);
  return outcome;
}

}  // namespace standin

using standin::call;

extern "C" {

STAND_IN_API mwSize mxGetNumberOfDimensions_730(const mxArray* array) {
  call("mxGetNumberOfDimensions_730");
  return array->dimensions.size();
}

STAND_IN_API const mwSize* mxGetDimensions_730(const mxArray* array) {
  call("mxGetDimensions_730");
  return array->dimensions.data();
}

STAND_IN_API bool mxIsDouble(const mxArray* array) {
  call("mxIsDouble");
  return array->arrayClass == standin::ArrayClass::Double;
}

STAND_IN_API bool mxIsSparse(const mxArray* array) {
  call("mxIsSparse");
  return array->sparse;
}

STAND_IN_API double* mxGetPr(const mxArray* array) {
  call("mxGetPr");
  return static_cast<double*>(array->realData);
}

STAND_IN_API size_t mxGetNumberOfElements(const mxArray* array) {
  call("mxGetNumberOfElements");
  if (array->elementCountOverridden) return array->overriddenElementCount;
  return standin::elementCountOf(array->dimensions);
}

STAND_IN_API void* mxCalloc(size_t count, size_t elementSize) {
  standin::CallState& state = call("mxCalloc");
  // As on the platform, a request that cannot be met ends the call with an
  // error, raised from inside the module's call rather than after it.
  const bool overflows = elementSize != 0 && count > SIZE_MAX / elementSize;
  void* block =
      overflows ? nullptr : standin::tryAllocateBlock(count * elementSize);
  if (block == nullptr) standin::raiseError("MATLAB:nomem", "Out of memory.");
  state.temporaryBlocks.push_back(block);
  return block;
}

STAND_IN_API mxArray* mxCreateNumericMatrix_730(mwSize rows, mwSize columns,
                                                mxClassID classId,
                                                mxComplexity complexity) {
  standin::CallState& state = call("mxCreateNumericMatrix_730");
  if (classId != mxDOUBLE_CLASS || complexity != mxREAL)
    standin::misuse("mxCreateNumericMatrix: only real double is modelled");
  mxArray* array =
      standin::createArray(standin::ArrayClass::Double, {rows, columns});
  state.createdArrays.push_back(array);
  return array;
}

STAND_IN_API void mxSetData(mxArray* array, void* data) {
  standin::CallState& state = call("mxSetData");
  // The array takes the block; whatever it held before stays the call's
  // and is reclaimed with the rest.
  if (array->realData != nullptr)
    state.temporaryBlocks.push_back(array->realData);
  standin::removeFrom(state.temporaryBlocks, data);
  array->realData = data;
}

STAND_IN_API int mxSetDimensions_730(mxArray* array, const mwSize* dimensions,
                                     mwSize dimensionCount) {
  call("mxSetDimensions_730");
  array->dimensions.assign(dimensions, dimensions + dimensionCount);
  return 0;
}

}  // extern "C"
