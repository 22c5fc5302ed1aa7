// Fields of packed records are read by value before an assertion compares them: the assertion
// macros bind their arguments to references, which a packed field's address may not carry.
#pragma once

namespace pimoli::test {

template <class T> T Val(T Value) { return Value; }

} // namespace pimoli::test
