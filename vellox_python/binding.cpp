/*
 * Helpers shared by the binding: they re-raise argument errors with the argument's name, convert
 * integers to unsigned 64-bit and turn C++ text into str.
 */
#include "vellox_python/binding.hpp"

namespace vellox::python {

void prefix_argument_error(const char* argument) {
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  // Normalising makes the pending value an exception instance whose str is the message; any error
  // raised while converting it is cleared before the new one is raised.
  PyErr_NormalizeException(&type, &value, &traceback);
  Ref text = Ref::steal(value ? PyObject_Str(value) : nullptr);
  const char* message = text ? PyUnicode_AsUTF8(text.get()) : nullptr;
  PyErr_Clear();
  PyErr_Format(type ? type : PyExc_TypeError, "argument '%s': %s", argument, message ? message : "invalid value");
  Py_XDECREF(type);
  Py_XDECREF(value);
  Py_XDECREF(traceback);
}

bool to_u64(PyObject* value, const char* argument, unsigned long long& out) {
  Ref integer = Ref::steal(PyNumber_Index(value));
  if (!integer) {
    prefix_argument_error(argument);
    return false;
  }
  out = PyLong_AsUnsignedLongLong(integer.get());
  // -1 is also a valid result, so only a pending error marks failure; a negative number raises
  // OverflowError.
  if (out == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
    prefix_argument_error(argument);
    return false;
  }
  return true;
}

PyObject* to_str(const std::string& text) {
  return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
}

}  // namespace vellox::python
