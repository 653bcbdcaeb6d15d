// The engine's constant tables, built once before the first command.
#pragma once

// Builds every table, in the fixed start-up order.
void init_engine_tables();
