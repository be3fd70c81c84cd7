#pragma once
// Binding and conversion of the equity functions' Python arguments. Every
// function returns false with the Python error set when it fails.
#include <Python.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace equity::module {

enum Parameter { kHands, kSeatIds, kBoards, kDeadCards, kSimulations, kParameterCount };

// Borrowed references to the given arguments; null where not given.
using BoundArguments = std::array<PyObject*, kParameterCount>;

const char* parameter_name(Parameter parameter);

// Positional count first, then keywords, then the required names that are
// missing, with the runtime's own wording. `function` is the bare name.
bool bind_arguments(const char* function, PyObject* args, PyObject* kwargs, BoundArguments& bound);

// Conversions of one parameter. A TypeError raised inside is re-raised as
// "argument '<name>': <message>"; other errors pass unchanged.
bool convert_text_lists(Parameter parameter, PyObject* object, std::vector<std::vector<std::string>>& out);
bool convert_text_list(Parameter parameter, PyObject* object, std::vector<std::string>& out);
bool convert_int64_list(Parameter parameter, PyObject* object, std::vector<std::int64_t>& out);
bool convert_uint64(Parameter parameter, PyObject* object, std::uint64_t& out);

}  // namespace equity::module
