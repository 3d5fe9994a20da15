/* Stand-in for the MATLAB MEX interface: exactly what the velquin gateway
 * uses, declared from the operations it relies on, with the same names,
 * types and calling convention as the host platform.
 *
 * The 64-bit-size operations are exported by the platform under their
 * "_730" names; the ordinary names used in MEX sources are mapped onto
 * them here, so a module built against this header imports exactly those
 * entry points.
 *
 * This header lives in its own include directory on purpose: a user who
 * builds the gateway with the platform's own `mex` command must get the
 * platform's header, never this one. */
#ifndef VELQUIN_STAND_IN_MEX_H
#define VELQUIN_STAND_IN_MEX_H

#include <stddef.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Sizes, dimension counts and element counts: unsigned, pointer wide. */
typedef size_t mwSize;

typedef struct mxArray_tag mxArray;

typedef enum { mxDOUBLE_CLASS = 6 } mxClassID;
typedef enum { mxREAL = 0 } mxComplexity;

/* libmx */
mwSize mxGetNumberOfDimensions_730(const mxArray* array);
const mwSize* mxGetDimensions_730(const mxArray* array);
bool mxIsDouble(const mxArray* array);
bool mxIsSparse(const mxArray* array);
double* mxGetPr(const mxArray* array);
size_t mxGetNumberOfElements(const mxArray* array);
void* mxCalloc(size_t count, size_t elementSize);
mxArray* mxCreateNumericMatrix_730(mwSize rows, mwSize columns,
                                   mxClassID classId,
                                   mxComplexity complexity);
void mxSetData(mxArray* array, void* data);
int mxSetDimensions_730(mxArray* array, const mwSize* dimensions,
                        mwSize dimensionCount);

#define mxGetNumberOfDimensions mxGetNumberOfDimensions_730
#define mxGetDimensions mxGetDimensions_730
#define mxCreateNumericMatrix mxCreateNumericMatrix_730
#define mxSetDimensions mxSetDimensions_730

/* libmex: both raise an error in the caller's session and never return. */
void mexErrMsgIdAndTxt(const char* identifier, const char* format, ...);
void mexErrMsgTxt(const char* message);

/* The gateway every module exports. */
void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

#ifdef __cplusplus
}
#endif

#endif /* VELQUIN_STAND_IN_MEX_H */
