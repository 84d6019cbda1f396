#pragma once
// A unit of work for a worker task, held by counted references: the queue holds one until
// the worker has run or dropped the job.
#include <cstdint>

#include "base/memory/reference_counter.h"

namespace synchronization {

class async_job : public memory::reference_counter_ex {
public:
    async_job() = default;
    async_job(const async_job&) = delete;
    async_job& operator=(const async_job&) = delete;
    virtual ~async_job();

    virtual void execute() = 0;
};

// A job that carries an identifier given by its maker.
class async_job_ex : public async_job {
public:
    explicit async_job_ex(int32_t id) noexcept : id_(id) {}
    ~async_job_ex() override;

    int32_t get_id() const noexcept { return id_; }

private:
    int32_t id_;
};

} // namespace synchronization
