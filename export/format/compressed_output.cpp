/*
 * Gives the base output refusing defaults for Reserve, Fill and Overwrite, which outputs able to
 * keep places or rewrite bytes override. It also turns an exception caught at a chain's entry
 * point into a Status.
 */
#include "format/compressed_output.h"

#include <new>
#include <stdexcept>
#include <string>

std::size_t CompressedOutput::Reserve(std::size_t /*length*/)
{
    throw std::logic_error("this output cannot keep a place open");
}

void CompressedOutput::Fill(std::size_t /*place*/, std::span<const std::uint8_t> /*bytes*/)
{
    throw std::logic_error("this output keeps no places");
}

void CompressedOutput::Overwrite(std::uint64_t /*offset*/, std::span<const std::uint8_t> /*bytes*/)
{
    throw std::logic_error("this output cannot write its bytes again");
}

Status StatusOfCurrentException(std::string_view during)
{
    try {
        // Rethrowing the exception in flight lets the clauses below sort it. Outside a catch block
        // there is none, and this throw calls std::terminate.
        throw;
    } catch (const StreamFailure& failure) {
        return failure.Failure();
    } catch (const std::bad_alloc&) {
        return Status::Failure(FailureKind::kUnexpected,
                               std::string(during) + " ran out of memory; close other programs and try again");
    } catch (const std::exception& e) {
        return Status::Failure(FailureKind::kUnexpected, std::string(during) + " failed: " + e.what());
    } catch (...) {
        return Status::Failure(FailureKind::kUnexpected, std::string(during) + " failed");
    }
}
