// Material models: n and k of a material at the run wavelength.
//
// A material line gives n, k and an Abbe number V; its eight-character name
// selects the model code (modelCode):
//   0      blank name: the line's n and k, with the Abbe step when V > 0
//   1      fused silica ("SiO2", also "-SiO2"), a built-in Sellmeier model
//   2..12  the dashed metals "-Ag" .. "-W", built-in Drude-Lorentz models
//   13     any other name: looked up in the table file "nk.dat"
// Complex indices follow eps = (n - ik)^2, k >= 0 for absorption.
#pragma once

#include <complex>
#include <string>

namespace qx {

// What differs between the programs.
struct MaterialOptions {
  // Implied decimals of the three F10 fields of an "nk.dat" data line:
  // 6 in qxr and qxb, 4 in qxf.
  int nk_decimals = 6;
  // The Abbe weight is held in single precision in qxr and qxf, kept in
  // double in qxb.
  bool abbe_weight_single = true;
  // The table file; the programs use "nk.dat" in the working folder.
  std::string nk_path = "nk.dat";
};

// One term of a built-in model: strength S, damping G and resonance R, in
// powers of radians per micrometre; the term adds S / (R - w^2 + i G w).
struct DispersionTerm {
  double S, G, R;
};

constexpr int BUILTIN_MODELS = 12;  // codes 1..12
constexpr int MAX_DISPERSION_TERMS = 6;

// Terms of built-in model `code` (1..12): *count receives their number.
// Returns nullptr (and count 0) for any other code.
const DispersionTerm* builtinTerms(int code, int* count);

// Relative permittivity of built-in model `code` at lambda_um micrometres,
// eps = 1 + sum S / (R - w^2 + i G w), w = 2 pi / lambda.  Codes outside
// 1..12 give 1.
std::complex<double> builtinPermittivity(int code, double lambda_um);

// Abbe-number dispersion of a glass given at the d line:
//   n := n + (1/lambda^2 - 2.896646738052368) q,
//   q  = ((n - 1) / V) / 1.909654140472412,
// q rounded to single precision when weight_single.  Applied only when
// V > 0; lambda in micrometres.
void ABBE_STEP(double& n, double V, double lambda_um, bool weight_single = true);

// n and k of one material at lambda_um from its model code.  n and k hold
// the line's values on entry.  Codes 1..12 evaluate the built-in model;
// code 13 looks name8 up in the table file (opt.nk_path, created empty when
// missing) and falls back on the line's values with the Abbe step; any
// other code leaves n and k unchanged.  Nothing is reported.
void MAT_NK(int code, const std::string& name8, double lambda_um, double& n, double& k, double abbe,
            const MaterialOptions& opt = {});

// Model code of the eight-character name field (compared exactly, blanks
// and case included; built-in names must be right-justified).  With
// signed_codes (qxf) "-SiO2" and the dashed metals get negative codes and
// every name is stored as written; otherwise codes are positive and the
// built-in names are stored right-justified without their dash.
// stored_name receives the name to keep (eight characters).
int modelCode(const std::string& name8, bool signed_codes, std::string& stored_name);

}  // namespace qx
