// The engine's tables and records, built once before the first command.
#pragma once

// Builds every table and resets every record, in the fixed start-up order.
void init_engine_tables();
