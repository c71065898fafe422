// System registers, maintenance operations and their bits, by the names of the ARM Architecture
// Reference Manual. Shared by assembly and C++.
#pragma once

// Program status registers
#define PSR_MODE_MASK 0x1f
#define PSR_MODE_PRIVILEGED 0x03 // both bits are clear in user mode, and in no other
#define PSR_MODE_SVC 0x13
#define PSR_MODE_HYP 0x1a
#define PSR_F (1 << 6)
#define PSR_I (1 << 7)
#define PSR_A (1 << 8)

// CP15 registers, as opc1, CRn, CRm, opc2
#define MIDR 0, c0, c0, 0
#define CTR 0, c0, c0, 1
#define MPIDR 0, c0, c0, 5
#define ID_PFR1 0, c0, c1, 1
#define ID_MMFR0 0, c0, c1, 4
#define ID_MMFR1 0, c0, c1, 5
#define SCTLR 0, c1, c0, 0
#define TTBR0 0, c2, c0, 0
#define TTBCR 0, c2, c0, 2
#define DACR 0, c3, c0, 0

#define VPIDR 4, c0, c0, 0
#define VMPIDR 4, c0, c0, 5
#define HSCTLR 4, c1, c0, 0
#define HCR 4, c1, c1, 0
#define HDCR 4, c1, c1, 1
#define HCPTR 4, c1, c1, 2
#define HSTR 4, c1, c1, 3
#define HVBAR 4, c12, c0, 0
#define ICC_HSRE 4, c12, c9, 5
#define ICH_HCR 4, c12, c11, 0

// CP15 operations
#define ICIALLU 0, c7, c5, 0
#define CP15ISB 0, c7, c5, 4
#define BPIALL 0, c7, c5, 6
#define CP15DSB 0, c7, c10, 4
#define DCCIMVAC 0, c7, c14, 1
#define TLBIALL 0, c8, c7, 0

// CP15 operations from before ARMv7, which have descriptions but no mnemonics
#define INVALIDATE_MPU_CACHE 0, c7, c0, 0
#define INVALIDATE_DCACHE 0, c7, c6, 0
#define INVALIDATE_BOTH_CACHES 0, c7, c7, 0
#define DRAIN_WRITE_BUFFER CP15DSB
#define CLEAN_INVALIDATE_DCACHE 0, c7, c14, 0
#define CLEAN_INVALIDATE_DCACHE_INDEX 0, c7, c14, 2
#define TEST_CLEAN_INVALIDATE_DCACHE 0, c7, c14, 3
#define CLEAN_INVALIDATE_UNIFIED_CACHE 0, c7, c15, 0

// The protection unit of ARMv4 and ARMv5. With a unified cache only the data side exists.
#define MPU_DATA_CACHEABLE 0, c2, c0, 0
#define MPU_INSTRUCTION_CACHEABLE 0, c2, c0, 1
#define MPU_BUFFERABLE 0, c3, c0, 0
#define MPU_DATA_ACCESS 0, c5, c0, 0
#define MPU_INSTRUCTION_ACCESS 0, c5, c0, 1
#define MPU_DATA_REGION_7 0, c6, c7, 0
#define MPU_INSTRUCTION_REGION_7 0, c6, c7, 1

// SCTLR, and HSCTLR where it has the bit
#define SCTLR_M (1 << 0)
#define SCTLR_A (1 << 1)
#define SCTLR_C (1 << 2)
#define SCTLR_W (1 << 3)
#define SCTLR_P (1 << 4) // 32-bit exception handlers; later should-be-one
#define SCTLR_D (1 << 5) // 32-bit data addresses; should-be-one until ARMv7 made it CP15BEN
#define SCTLR_CP15BEN (1 << 5)
#define SCTLR_ITD (1 << 7)
#define SCTLR_SED (1 << 8)
#define SCTLR_I (1 << 12)
#define SCTLR_RR (1 << 14)
#define SCTLR_WXN (1 << 19)
#define SCTLR_UWXN (1 << 20)
#define SCTLR_U (1 << 22)
#define SCTLR_TRE (1 << 28)
#define SCTLR_TE (1 << 30)

#define TTBCR_N 0x7
#define TTBCR_PD0 (1 << 4)
#define TTBCR_EAE (1 << 31)

#define DACR_ALL_MANAGER 0xffffffff
#define DACR_DOMAIN_0_CLIENT 0xfffffffd

#define HDCR_HPMN 0x1f
#define ICC_HSRE_SRE (1 << 0)
#define ICC_HSRE_ENABLE (1 << 3)

#define ID_PFR1_GIC 0xf0000000
#define ID_MMFR0_VMSA 0xf
#define ID_MMFR0_VMSA_LPAE 5
#define ID_MMFR1_L1_HARVARD_CACHE 0xf0000 // not zero where one operation cleans the whole cache

#define CTR_DMINLINE_SHIFT 16
#define CTR_DMINLINE_MASK 0xf
// The data cache's fields in the format of before ARMv7
#define CTR_DSIZE_LEN_SHIFT 12
#define CTR_DSIZE_LEN_MASK 0x3
#define CTR_DSIZE_M (1 << 14)
#define CTR_DSIZE_SIZE_SHIFT 18
#define CTR_DSIZE_SIZE_MASK 0x7

// Section entries of the short-descriptor translation table format
#define SECTION_SHIFT 20
#define SECTION_SIZE (1 << SECTION_SHIFT)
#define SECTION_TYPE 0x2
#define SECTION_B (1 << 2)
#define SECTION_C (1 << 3)
#define SECTION_XN (1 << 4) // must be one before ARMv6, whatever the section holds
#define SECTION_AP_FULL_ACCESS (3 << 10)

#define VECTOR_TABLE_ALIGNMENT 32

// ARM semihosting
#define SEMIHOSTING_SVC 0x123456
#define SEMIHOSTING_WRITE0 0x04
#define SEMIHOSTING_ENTER_SVC 0x17
#define SEMIHOSTING_EXIT 0x18
#define SEMIHOSTING_APPLICATION_EXIT 0x20026
