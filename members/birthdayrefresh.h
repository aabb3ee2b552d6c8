#pragma once
// The yearly refresh of this year's birthday and age of every member.
